// Shows on threads: eight shows, each on a thread of its own and all at once, draw exactly what each draws
// alone: strips and fonts, opaque and transparent, seeded apart, with lines added by hand and seeks.
#include "kelvra/kelvra.h" // the C interface under test

#include "support/TestSupport.h" // the scratch directory and a generated strip

#include <gtest/gtest.h> // the test framework

#include <barrier>    // the threads start their shows together
#include <cstdint>    // the checksums
#include <filesystem> // the shipped strip copied into the scratch directory
#include <fstream>    // the scene files
#include <string>     // scenes and messages
#include <thread>     // one thread a show
#include <vector>     // the shows' checksums

namespace {

// What one thread plays: a scene (a file, or the built-in show when empty), its font and seed, a line
// added by hand before the first frame, and a frame sought back to halfway.
struct TThreadShow {
    std::string Scene;
    const char* Font;
    uint32_t Seed;
    const char* Added;
};

constexpr int Frames = 120;

const std::string FontScene = "[font]\nfamily = \"DejaVu Sans\"\nsize = 28\n[[line]]\nx = 5\ny = 5\n"
                              "text = \"Zürich\"\neffect = \"random reveal\"\nthen = \"random hide\"\n";
const std::string TransparentScene =
    "background = \"transparent\"\n[[line]]\nx = 10\ny = 40\ntext = \"Эффект\"\n"
    "effect = \"fade in\"\nthen = \"grow away\"\n[[line]]\nx = 60\ny = 90\n"
    "text = \"drop\"\neffect = \"drop in\"\nat = 0.3\n";

const TThreadShow Shows[] = {
    {"", nullptr, 1, "Случайно"},
    {"", "DejaVu Sans Mono", 2, "Ωμέγα"},
    {"font.toml", nullptr, 3, "Zug"},
    {"font.toml", nullptr, 4, "Bern"},
    {"transparent.toml", nullptr, 5, "abc"},
    {"transparent.toml", "DejaVu Serif", 6, "Ура"},
    {"", nullptr, 7, "Ещё"},
    {"font.toml", "DejaVu Sans Mono", 8, "Genf"},
};

// Adds one frame's pixels to a running checksum (FNV-1a over the bytes).
void Add(uint64_t& Sum, const std::vector<uint8_t>& Pixels) {
    for (const uint8_t Byte : Pixels) Sum = (Sum ^ Byte) * 0x100000001B3u;
}

// Plays one show and returns the checksum of its frames; a failure is the message, in Failure.
uint64_t Play(const TThreadShow& S, std::string& Failure) {
    kelvra_options Options;
    kelvra_options_init(&Options);
    Options.scene_path = S.Scene.empty() ? nullptr : S.Scene.c_str();
    Options.font = S.Font, Options.seed = S.Seed;
    kelvra_show* Show = kelvra_show_open(&Options);
    if (!Show) return Failure = kelvra_last_error(), 0;
    const int Width = kelvra_show_width(Show), Height = kelvra_show_height(Show);
    std::vector<uint8_t> Pixels(size_t(Width) * Height * 4);
    uint64_t Sum = 0xCBF29CE484222325u;
    bool Good = kelvra_show_add_line(Show, 20, 200, S.Added, "random reveal", "fade out") == 0;
    for (int I = 0; Good && I < Frames; ++I) {
        Good = kelvra_show_draw(Show, Pixels.data(), Width, Height, Width * 4,
                                I % 2 ? KELVRA_FRAME_BGRA : 0) == 0;
        Add(Sum, Pixels);
        if (I == Frames * 3 / 4) Good = Good && kelvra_show_seek(Show, Frames / 2) == 0;
    }
    if (!Good) Failure = kelvra_last_error();
    kelvra_show_free(Show);
    return Sum;
}

TEST(Threads, EightShowsAtOnceDrawWhatEachDrawsAlone) {
    TScratchDir Scratch;
    std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
    std::ofstream("font.toml") << FontScene;
    std::ofstream("transparent.toml") << TransparentScene;
    constexpr size_t Count = std::size(Shows);

    std::vector<uint64_t> Alone(Count);
    for (size_t K = 0; K < Count; ++K) {
        std::string Failure;
        Alone[K] = Play(Shows[K], Failure);
        ASSERT_EQ(Failure, "") << "show " << K << " alone";
    }

    std::vector<uint64_t> Together(Count);
    std::vector<std::string> Failures(Count);
    std::barrier Start{std::ptrdiff_t(Count)};
    {
        std::vector<std::jthread> Threads;
        for (size_t K = 0; K < Count; ++K)
            Threads.emplace_back([&, K] {
                Start.arrive_and_wait();
                Together[K] = Play(Shows[K], Failures[K]);
            });
    }
    for (size_t K = 0; K < Count; ++K) {
        EXPECT_EQ(Failures[K], "") << "show " << K << " on its thread";
        EXPECT_EQ(Together[K], Alone[K]) << "show " << K << " on its thread beside the others";
    }
}

} // namespace
