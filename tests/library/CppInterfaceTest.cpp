// The C++ interface: failures thrown as kelvra::Error with the C interface's messages, the two byte
// orders, the canvas beside the frame, and a show started again.
#include "kelvra/kelvra.h"   // the same failures through the C interface, for their messages
#include "kelvra/kelvra.hpp" // the interface under test

#include "support/TestSupport.h" // the scratch directory and a generated strip

#include <gtest/gtest.h> // the test framework

#include <filesystem> // the shipped strip copied into the scratch directory
#include <fstream>    // the scene file
#include <functional> // each case's call
#include <string>     // messages
#include <vector>     // frames

namespace {

constexpr const char* Scene = R"(font = "Font.bmp"
width = 200
height = 60
[[line]]
x = 3
y = 10
text = "Мигает"
effect = "random reveal"
then = "random hide"
)";
constexpr int Width = 200, Height = 60, Stride = Width * 4;

// A scratch directory with a test strip of 3 × 5 cells as Font.bmp and the scene above as scene.toml.
class CppInterface : public testing::Test {
protected:
    CppInterface() {
        WriteTestStrip(3, 5);
        std::ofstream("scene.toml") << Scene;
    }
    TScratchDir Scratch;
};

// One failing call through both interfaces: the C one's message is the C++ one's what().
struct TFailure {
    const char* Name;
    std::function<void()> Cpp;
    std::function<void(kelvra_show* Valid)> C;
    friend void PrintTo(const TFailure& F, std::ostream* Out) { *Out << F.Name; }
};

std::vector<uint8_t> Pixels(size_t(Stride) * Height);

const TFailure Failures[] = {
    {"SceneWithAMistake", [] { kelvra::Show::FromText("[[line]]\ntext = 5\n", "here"); },
     [](kelvra_show*) { kelvra_show_free(kelvra_show_open_text("[[line]]\ntext = 5\n", "here", nullptr)); }},
    {"MissingScene", [] { kelvra::Show::FromFile("none.toml"); },
     [](kelvra_show*) { kelvra_show_free(kelvra_show_open_file("none.toml", nullptr)); }},
    {"MissingFontOfTheBuiltInShow", [] { kelvra::Show::BuiltIn("none.bmp"); },
     [](kelvra_show*) { kelvra_show_free(kelvra_show_open_builtin("none.bmp")); }},
    {"FontSizeOutOfRange",
     [] {
         kelvra::Show::FromFile("scene.toml", kelvra::FontOptions{"DejaVu Sans", 600, ""});
     },
     [](kelvra_show*) {
         kelvra_show_free(kelvra_show_open_file_font("scene.toml", "DejaVu Sans", 600, nullptr));
     }},
    {"UnknownFamily",
     [] {
         kelvra::Show::BuiltIn(kelvra::FontOptions{"No Such Family", 0, "#ffffff"});
     },
     [](kelvra_show*) { kelvra_show_free(kelvra_show_open_builtin_font("No Such Family", 0, "#ffffff")); }},
    {"FrameOfAnotherSize",
     [] { kelvra::Show::FromFile("scene.toml").Frame(Pixels.data(), Width, Height - 1, Stride); },
     [](kelvra_show* S) { kelvra_show_frame(S, Pixels.data(), Width, Height - 1, Stride); }},
    {"ShortStride",
     [] { kelvra::Show::FromFile("scene.toml").Frame(Pixels.data(), Width, Height, Stride - 4); },
     [](kelvra_show* S) { kelvra_show_frame(S, Pixels.data(), Width, Height, Stride - 4); }},
    {"UnknownEffect", [] { kelvra::Show::FromFile("scene.toml").AddLine(0, 0, "a", "drop"); },
     [](kelvra_show* S) { kelvra_show_add_line(S, 0, 0, "a", "drop", nullptr); }},
    {"TextWithALineFeed", [] { kelvra::Show::FromFile("scene.toml").AddLine(0, 0, "a\nb", "drop in"); },
     [](kelvra_show* S) { kelvra_show_add_line(S, 0, 0, "a\nb", "drop in", nullptr); }},
    {"RateOfZero", [] { kelvra::Show::FromFile("scene.toml").SetRate(0); },
     [](kelvra_show* S) { kelvra_show_set_rate(S, 0); }},
    {"SeekBeforeTheStart", [] { kelvra::Show::FromFile("scene.toml").Seek(-3); },
     [](kelvra_show* S) { kelvra_show_seek(S, -3); }},
    {"ChangedPixelsIntoAShortStride",
     [] {
         kelvra::Show::FromFile("scene.toml")
             .Frame(Pixels.data(), Width, Height, 8, kelvra::PixelOrder::BGRA, true);
     },
     [](kelvra_show* S) {
         kelvra_show_draw(S, Pixels.data(), Width, Height, 8, KELVRA_FRAME_BGRA | KELVRA_FRAME_CHANGED_ONLY);
     }},
    {"OptionsOfBothAFileAndAText",
     [] {
         kelvra_options Options;
         kelvra_options_init(&Options);
         Options.scene_path = "scene.toml", Options.scene_text = Scene;
         kelvra::Show::Open(Options);
     },
     [](kelvra_show*) {
         kelvra_options Options;
         kelvra_options_init(&Options);
         Options.scene_path = "scene.toml", Options.scene_text = Scene;
         kelvra_show_free(kelvra_show_open(&Options));
     }},
};

class CppInterfaceFailure : public CppInterface, public testing::WithParamInterface<TFailure> {};

TEST_P(CppInterfaceFailure, IsAnErrorWithTheMessageOfTheCInterface) {
    kelvra_show* Valid = kelvra_show_open_file("scene.toml", nullptr);
    ASSERT_NE(Valid, nullptr) << kelvra_last_error();
    GetParam().C(Valid);
    kelvra_show_free(Valid);
    const std::string Expected = kelvra_last_error();
    ASSERT_FALSE(Expected.empty());
    try {
        GetParam().Cpp();
        ADD_FAILURE() << "nothing thrown";
    } catch (const kelvra::Error& Failure) {
        EXPECT_EQ(Failure.what(), Expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CppInterfaceFailure, testing::ValuesIn(Failures),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A frame's pixels as 0x00RRGGBB from bytes in Order.
std::vector<uint32_t> Colours(const std::vector<uint8_t>& Bytes, kelvra::PixelOrder Order) {
    std::vector<uint32_t> Result;
    for (size_t K = 0; K < Bytes.size(); K += 4) {
        const uint32_t R = Order == kelvra::PixelOrder::RGBA ? Bytes[K] : Bytes[K + 2];
        const uint32_t B = Order == kelvra::PixelOrder::RGBA ? Bytes[K + 2] : Bytes[K];
        EXPECT_EQ(Bytes[K + 3], 255) << "pixel " << K / 4;
        Result.push_back(R << 16 | uint32_t(Bytes[K + 1]) << 8 | B);
    }
    return Result;
}

// The same show in both byte orders, seeded alike, and the canvas after each frame: one picture, its
// bytes in the order asked for; started again, the show draws its frames again.
TEST_F(CppInterface, BothByteOrdersAndTheCanvasHoldTheSameFrameAndAShowStartsAgain) {
    kelvra::Show Rgba = kelvra::Show::FromFile("scene.toml"), Bgra = kelvra::Show::FromFile("scene.toml");
    Rgba.Seed(3), Bgra.Seed(3);
    std::vector<uint8_t> RgbaBytes(Stride * Height), BgraBytes(Stride * Height);
    std::vector<std::vector<uint32_t>> First;
    int Coloured = 0;
    for (int Frame = 1; Frame <= 60; ++Frame) {
        Rgba.Frame(RgbaBytes.data(), Width, Height, Stride);
        Bgra.Frame(BgraBytes.data(), Width, Height, Stride, kelvra::PixelOrder::BGRA);
        const std::vector<uint32_t> Picture = Colours(RgbaBytes, kelvra::PixelOrder::RGBA);
        ASSERT_EQ(Colours(BgraBytes, kelvra::PixelOrder::BGRA), Picture) << "frame " << Frame;
        ASSERT_EQ(std::vector<uint32_t>(Rgba.Canvas(), Rgba.Canvas() + Width * Height), Picture)
            << "frame " << Frame;
        for (uint32_t P : Picture) Coloured += (P >> 16) != (P & 0xFF) ? 1 : 0;
        First.push_back(Picture);
    }
    EXPECT_GT(Coloured, 0) << "red and blue differ somewhere, so that a swap shows";
    Rgba.Start();
    for (int Frame = 1; Frame <= 60; ++Frame) {
        Rgba.Frame(RgbaBytes.data(), Width, Height, Stride);
        ASSERT_EQ(Colours(RgbaBytes, kelvra::PixelOrder::RGBA), First[Frame - 1]) << "again, frame " << Frame;
    }
}

// Seek, position and length through the C++ layer: a seek back and forth lands on the frames played to.
TEST_F(CppInterface, SeeksToTheFramesPlayedToAndKnowsItsLength) {
    kelvra::Show Played = kelvra::Show::FromFile("scene.toml"), Sought = kelvra::Show::FromFile("scene.toml");
    std::vector<uint8_t> Frame(Stride * Height), Again(Stride * Height);
    std::vector<std::vector<uint8_t>> Frames;
    for (int I = 0; I < 80; ++I) {
        Played.Frame(Frame.data(), Width, Height, Stride);
        Frames.push_back(Frame);
    }
    for (const int64_t To : {60, 20, 0, 79}) {
        Sought.Seek(To);
        EXPECT_EQ(Sought.Position(), To);
        Sought.Frame(Again.data(), Width, Height, Stride);
        ASSERT_EQ(Again, Frames[To]) << "the frame after a seek to " << To;
    }
    EXPECT_EQ(Sought.Length(), Played.Length());
    EXPECT_GT(Played.Length(), 60) << "a second more than the show runs";
}

} // namespace
