// libFuzzer target: shows opened through the C interface from any scene text, with its own font or one
// given in its place (a glyph strip, a TrueType file, an installed family), and played: frames drawn,
// whole and changed-only, a line added by hand, a seek back. The input's first byte picks the font and the
// rate, the rest is the scene's TOML.
#include "kelvra/kelvra.h" // the interface under test

#include <cstdint> // the input and the pixels
#include <cstdio>  // the report before a deliberate crash
#include <cstdlib> // std::abort
#include <string>  // the scene's text, NUL-terminated
#include <vector>  // the frame's pixels

namespace {

// The fonts a caller may give in the scene's place: none (the scene's own), and one of each kind.
const char* const Fonts[] = {nullptr, KELVRA_FUZZ_STRIP, KELVRA_FUZZ_TTF, "DejaVu Sans Mono",
                             "WenQuanYi Micro Hei"};
constexpr int FontCount = sizeof Fonts / sizeof Fonts[0];
// Frames are drawn of canvases up to this many pixels: the largest take long for what they tell.
constexpr int64_t MostDrawnPixels = 1024 * 1024;
constexpr int FramesDrawn = 12;

[[noreturn]] void Fault(const char* What) {
    std::fprintf(stderr, "fault: %s\n", What);
    std::abort();
}

void Play(kelvra_show* Show) {
    const int Width = kelvra_show_width(Show), Height = kelvra_show_height(Show);
    if (Width <= 0 || Height <= 0) Fault("an open show without a canvas");
    if (int64_t(Width) * Height > MostDrawnPixels) return;
    std::vector<uint8_t> Pixels(std::size_t(Width) * std::size_t(Height) * 4);
    const auto Draw = [&](unsigned Flags) {
        if (kelvra_show_draw(Show, Pixels.data(), Width, Height, Width * 4, Flags) != 0 &&
            kelvra_last_error()[0] == '\0')
            Fault("a frame failed without a message");
    };
    for (int K = 0; K < FramesDrawn; ++K) Draw(K % 3 == 2 ? KELVRA_FRAME_CHANGED_ONLY : 0);
    // A line by hand, in characters the show may not have had yet.
    if (kelvra_show_add_line(Show, 8, 8, "Hé Ж 日", "drop in", "random hide") == 0)
        for (int K = 0; K < 4; ++K) Draw(KELVRA_FRAME_CHANGED_ONLY);
    if (kelvra_show_seek(Show, 3) == 0 && kelvra_show_position(Show) != 3)
        Fault("a seek that lands elsewhere");
    Draw(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return -1;
    const std::string Toml(reinterpret_cast<const char*>(Data + 1), Size - 1);
    kelvra_options Options;
    kelvra_options_init(&Options);
    Options.scene_text = Toml.c_str();
    Options.base_dir = KELVRA_FUZZ_BASE;
    Options.font = Fonts[Data[0] % FontCount];
    // A font given as a file or a family may take a size; the rate counts the timed lines.
    if (Data[0] / FontCount % 2 == 1 && Data[0] % FontCount >= 2) Options.font_size = 8 + Data[0] % 40;
    Options.rate = Data[0] >= 128 ? 24 : 60;
    kelvra_show* Show = kelvra_show_open(&Options);
    if (!Show) {
        if (kelvra_last_error()[0] == '\0') Fault("a show refused without a message");
        return 0;
    }
    Play(Show);
    kelvra_show_free(Show);
    return 0;
}
