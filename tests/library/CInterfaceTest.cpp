// The C interface: every entry point with arguments it cannot take, and the frames it draws against the
// exporter's, alone and with a second show drawn in turn in the same process.
#include "kelvra/kelvra.h" // the interface under test

#include "scene/Alphabet.h"      // characters as UTF-8
#include "scene/Scene.h"         // the scene reader
#include "support/TestSupport.h" // the scratch directory and generated strips
#include "tools/render/Stage.h"  // the exporter's frames of a scene

#include <gtest/gtest.h> // the test framework

#include <algorithm>  // std::fill of a buffer the caller draws over
#include <cmath>      // std::nan, a rate that is no number
#include <cstddef>    // offsetof the options' fields
#include <cstdlib>    // std::system, kelvra-render's run
#include <filesystem> // the strip copied into the scratch directory
#include <fstream>    // scene files
#include <functional> // each case's call
#include <memory>     // shows freed however a test ends
#include <sstream>    // a rate in kelvra-render's arguments
#include <string>     // messages
#include <utility>    // std::move of a scene
#include <vector>     // frames

namespace {

using TShowPtr = std::unique_ptr<kelvra_show, decltype(&kelvra_show_free)>;
TShowPtr Owned(kelvra_show* Show) { return TShowPtr(Show, kelvra_show_free); }

constexpr int Width = 673, Height = 345, Stride = Width * 4;

// A scene of two lines on the test strip, with a random effect so that the seed shows.
constexpr const char* TwoLines = R"(font = "Small.bmp"
[[line]]
x = 3
y = 20
text = "random"
effect = "random reveal"
then = "fade out"
[[line]]
x = 40
y = 100
text = "drop"
effect = "drop in"
at = 0.2
)";

// A scratch directory holding Font.bmp (the shipped strip) and Small.bmp (a test strip of 3 × 5 cells).
class TShowFiles {
public:
    TShowFiles() {
        std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
        WriteTestStrip(3, 5);
        std::filesystem::rename("Font.bmp", "Small.bmp");
        std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
        std::ofstream("two.toml") << TwoLines;
    }
    TScratchDir Scratch;
};

// One failing call: what it returns (the int, or 0 for a null show, 1 for one) and the message kept.
struct TBadCall {
    const char* Name;
    std::function<int(kelvra_show* Valid)> Call;
    int Result;
    const char* Message; // the whole message, or where it starts when it ends with "..."
    friend void PrintTo(const TBadCall& C, std::ostream* Out) { *Out << C.Name; }
};

int Opened(kelvra_show* Show) {
    kelvra_show_free(Show);
    return Show ? 1 : 0;
}

std::vector<uint8_t> Buffer(size_t Bytes = size_t(Stride) * Height) { return std::vector<uint8_t>(Bytes); }

int Frame(kelvra_show* Show, int W, int H, int S) {
    std::vector<uint8_t> Pixels = Buffer(size_t(std::max(S, Stride)) * Height + 64);
    return kelvra_show_frame(Show, Pixels.data(), W, H, S);
}

// clang-format off
const TBadCall BadCalls[] = {
    {"OpenFileNullPath", [](kelvra_show*) { return Opened(kelvra_show_open_file(nullptr, nullptr)); }, 0,
     "kelvra_show_open_file: error: the scene's path is null"},
    {"OpenFileMissing", [](kelvra_show*) { return Opened(kelvra_show_open_file("none.toml", nullptr)); }, 0,
     "none.toml: error: cannot read the scene: ..."},
    {"OpenFileMissingFont",
     [](kelvra_show*) { return Opened(kelvra_show_open_file("two.toml", "Missing.bmp")); }, 0,
     "kelvra: error: Cannot load \"Missing.bmp\"..."},
    {"OpenTextNull", [](kelvra_show*) { return Opened(kelvra_show_open_text(nullptr, ".", nullptr)); }, 0,
     "kelvra_show_open_text: error: the scene's text is null"},
    {"OpenTextWithAMistake",
     [](kelvra_show*) {
         return Opened(
             kelvra_show_open_text("[[line]]\ntext = \"a\"\neffect = \"typewritter\"\n", "dir", nullptr));
     },
     0,
     "dir/<text>:3:10: error: unknown effect \"typewritter\"; did you mean \"typewriter\"?\n"
     "    3 | effect = \"typewritter\"\n"
     "      |          ^~~~~~~~~~~~~"},
    // A mistake the font shows is told at its place in the text, as in a file.
    {"OpenTextWithACharacterTheFontLacks",
     [](kelvra_show*) {
         return Opened(kelvra_show_open_text("[font]\nfile = \"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"\n"
                                             "[[line]]\nx = 0\ny = 0\ntext = \"Hi 日本\uE000\"\neffect = 1\n",
                                             "dir", nullptr));
     },
     0,
     "dir/<text>:6:14: error: no installed font has a glyph for the character \"\uE000\" (U+E000), nor has the "
     "font file \"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"\n"
     "    6 | text = \"Hi 日本\uE000\"\n"
     "      |              ^"},
    {"WidthNullShow", [](kelvra_show*) { return kelvra_show_width(nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_width: error: the show is null"},
    {"HeightNullShow", [](kelvra_show*) { return kelvra_show_height(nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_height: error: the show is null"},
    {"EndedNullShow", [](kelvra_show*) { return kelvra_show_ended(nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_ended: error: the show is null"},
    {"RepaintNullShow", [](kelvra_show*) { return kelvra_show_repaint(nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_repaint: error: the show is null"},
    {"SeedNullShow", [](kelvra_show*) { return kelvra_show_seed(nullptr, 1); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_seed: error: the show is null"},
    {"ClearNullShow", [](kelvra_show*) { return kelvra_show_clear(nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_clear: error: the show is null"},
    {"FrameNullShow", [](kelvra_show*) { return Frame(nullptr, Width, Height, Stride); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_frame: error: the show is null"},
    {"FrameNullBuffer", [](kelvra_show* S) { return kelvra_show_frame(S, nullptr, Width, Height, Stride); },
     KELVRA_BAD_ARGUMENT, "kelvra: error: the frame's buffer is null"},
    {"FrameZeroWidth", [](kelvra_show* S) { return Frame(S, 0, Height, Stride); }, KELVRA_BAD_ARGUMENT,
     "kelvra: error: the frame is 0 × 345 pixels; the canvas is 673 × 345"},
    {"FrameNegativeHeight", [](kelvra_show* S) { return Frame(S, Width, -345, Stride); }, KELVRA_BAD_ARGUMENT,
     "kelvra: error: the frame is 673 × -345 pixels; the canvas is 673 × 345"},
    {"FrameLargerThanTheCanvas", [](kelvra_show* S) { return Frame(S, Width + 1, Height, Stride + 4); },
     KELVRA_BAD_ARGUMENT, "kelvra: error: the frame is 674 × 345 pixels; the canvas is 673 × 345"},
    {"FrameStrideOneByteShort", [](kelvra_show* S) { return Frame(S, Width, Height, Stride - 1); },
     KELVRA_BAD_ARGUMENT,
     "kelvra: error: a row of 673 pixels needs a stride of at least 2692 bytes, not 2691"},
    {"FrameNegativeStride", [](kelvra_show* S) { return Frame(S, Width, Height, -Stride); },
     KELVRA_BAD_ARGUMENT,
     "kelvra: error: a row of 673 pixels needs a stride of at least 2692 bytes, not -2692"},
    {"AddLineNullShow",
     [](kelvra_show*) { return kelvra_show_add_line(nullptr, 0, 0, "a", "typewriter", nullptr); },
     KELVRA_BAD_ARGUMENT, "kelvra_show_add_line: error: the show is null"},
    {"AddLineNullText",
     [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, nullptr, "typewriter", nullptr); },
     KELVRA_BAD_ARGUMENT, "kelvra_show_add_line: error: the text is null"},
    {"AddLineNullEffect", [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, "a", nullptr, nullptr); },
     KELVRA_BAD_ARGUMENT, "kelvra_show_add_line: error: the effect is null"},
    {"AddLineUnknownEffect",
     [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, "a", "typewritter", ""); },
     KELVRA_BAD_ARGUMENT, "kelvra: error: unknown effect \"typewritter\"; did you mean \"typewriter\"?"},
    {"AddLineUnknownSuccessor",
     [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, "a", "drop in", "fade"); },
     KELVRA_BAD_ARGUMENT, "kelvra: error: unknown effect \"fade\"; did you mean \"fade in\"?"},
    {"AddLineTextOutsideTheCodePage",
     [](kelvra_show* S) {
         return kelvra_show_add_line(S, 0, 0, "a\xE2\x82\xAC\xE4\xB8\x80", "typewriter", nullptr);
     },
     KELVRA_BAD_ARGUMENT,
     "kelvra: error: the character \"一\" (U+4E00) has no Windows-1251 code; a glyph strip holds Windows-1251 "
     "only: to show it, give the scene a [font] table with a family that has it"},
    {"AddLineEmptyText",
     [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, "", "typewriter", nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra: error: the text is empty; a line needs at least one letter"},
    {"AddLineWithATab", [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, "a\tb", "typewriter", nullptr); },
     KELVRA_BAD_ARGUMENT,
     "kelvra: error: control character U+0009 (tab) in the text; a line's text holds only characters that can "
     "be drawn"},
    {"AddLineWithAC1ControlAfterACharacterOutsideTheCodePage",
     [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, "\xE4\xB8\x80\xC2\x85", "typewriter", nullptr); },
     KELVRA_BAD_ARGUMENT, "kelvra: error: the character \"一\" (U+4E00) has no Windows-1251 code; ..."},
    // The small strip's letters are 3 × 5 pixels: a line may have 2^24 / 15 of them.
    {"AddLineOneLetterLongerThanALineMayBe",
     [](kelvra_show* S) {
         return kelvra_show_add_line(S, 0, 0, std::string(1118482, 'a').c_str(), "typewriter", nullptr);
     },
     KELVRA_BAD_ARGUMENT,
     "kelvra: error: the text has 1118482 letters; with letters of 3 × 5 pixels its line would take 16777230 "
     "pixels, more than the 16777216 a line may take (at most 1118481 letters with this font)"},
    {"AddLineWithAnEffectCode", [](kelvra_show* S) { return kelvra_show_add_line(S, 0, 0, "a", "6", nullptr); },
     KELVRA_BAD_ARGUMENT, "kelvra: error: unknown effect \"6\"..."},
    {"OpenNullOptions", [](kelvra_show*) { return Opened(kelvra_show_open(nullptr)); }, 0,
     "kelvra_show_open: error: the options are null"},
    {"OpenOptionsNotInitialised",
     [](kelvra_show*) {
         kelvra_options Options{};
         return Opened(kelvra_show_open(&Options));
     },
     0, "kelvra: error: the options' size is 0; fill them with kelvra_options_init"},
    {"OpenOptionsOfANewerHeaderThatSetANewField",
     [](kelvra_show*) {
         struct {
             kelvra_options Known;
             int Newer;
         } Options;
         kelvra_options_init(&Options.Known);
         Options.Known.size = sizeof Options, Options.Newer = 1;
         return Opened(kelvra_show_open(&Options.Known));
     },
     0, "kelvra: error: the options set a field this libkelvra 1.0.0 does not know"},
    {"OpenBothAFileAndAText",
     [](kelvra_show*) {
         kelvra_options Options;
         kelvra_options_init(&Options);
         Options.scene_path = "two.toml", Options.scene_text = TwoLines;
         return Opened(kelvra_show_open(&Options));
     },
     0, "kelvra: error: the options name both a scene file and a scene's text"},
    {"OpenAtRateZero",
     [](kelvra_show*) {
         kelvra_options Options;
         kelvra_options_init(&Options);
         Options.scene_path = "two.toml", Options.rate = 0;
         return Opened(kelvra_show_open(&Options));
     },
     0, "kelvra: error: bad rate 0: expected a number above 0, up to 1000"},
    {"SetRateAboveTheHighest", [](kelvra_show* S) { return kelvra_show_set_rate(S, 1000.5); }, KELVRA_BAD_ARGUMENT,
     "kelvra: error: bad rate 1000.5: expected a number above 0, up to 1000"},
    {"SetRateNegative", [](kelvra_show* S) { return kelvra_show_set_rate(S, -1e-7); }, KELVRA_BAD_ARGUMENT,
     "kelvra: error: bad rate -1e-07: expected a number above 0, up to 1000"},
    {"SetRateNotANumber", [](kelvra_show* S) { return kelvra_show_set_rate(S, std::nan("")); }, KELVRA_BAD_ARGUMENT,
     "kelvra: error: bad rate nan: expected a number above 0, up to 1000"},
    {"SetRateNullShow", [](kelvra_show*) { return kelvra_show_set_rate(nullptr, 30); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_set_rate: error: the show is null"},
    {"StartNullShow", [](kelvra_show*) { return kelvra_show_start(nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_start: error: the show is null"},
    {"TransparentNullShow", [](kelvra_show*) { return kelvra_show_transparent(nullptr); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_transparent: error: the show is null"},
    {"CanvasNullShow", [](kelvra_show*) { return kelvra_show_canvas(nullptr) ? 1 : 0; }, 0,
     "kelvra_show_canvas: error: the show is null"},
    {"DrawNullShow",
     [](kelvra_show*) {
         std::vector<uint8_t> Pixels = Buffer();
         return kelvra_show_draw(nullptr, Pixels.data(), Width, Height, Stride, 0);
     },
     KELVRA_BAD_ARGUMENT, "kelvra_show_draw: error: the show is null"},
    {"DrawUnknownFlags",
     [](kelvra_show* S) {
         std::vector<uint8_t> Pixels = Buffer();
         return kelvra_show_draw(S, Pixels.data(), Width, Height, Stride, KELVRA_FRAME_BGRA | 8);
     },
     KELVRA_BAD_ARGUMENT, "kelvra: error: unknown frame flags 8"},
    {"DrawChangedOnlyShortStride",
     [](kelvra_show* S) {
         std::vector<uint8_t> Pixels = Buffer();
         return kelvra_show_draw(S, Pixels.data(), Width, Height, Stride - 4, KELVRA_FRAME_CHANGED_ONLY);
     },
     KELVRA_BAD_ARGUMENT, "kelvra: error: a row of 673 pixels needs a stride of at least 2692 bytes, not 2688"},
    {"SeekNullShow", [](kelvra_show*) { return kelvra_show_seek(nullptr, 3); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_seek: error: the show is null"},
    {"SeekBeforeFrameZero", [](kelvra_show* S) { return kelvra_show_seek(S, -1); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_seek: error: the frame is -1, before 0"},
    {"PositionNullShow", [](kelvra_show*) { return int(kelvra_show_position(nullptr)); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_position: error: the show is null"},
    {"LengthNullShow", [](kelvra_show*) { return int(kelvra_show_length(nullptr)); }, KELVRA_BAD_ARGUMENT,
     "kelvra_show_length: error: the show is null"},
    // At a frame in 1,000 seconds, a day is 87 frames: the show's lines take longer than that.
    {"LengthOfAShowThatDoesNotEndWithinADay",
     [](kelvra_show* S) {
         kelvra_show_set_rate(S, 0.001);
         return int(kelvra_show_length(S));
     },
     KELVRA_FAILED, "two.toml: error: stopped counting the show's frames at 88, a day after its last line starts, "
                    "and it has not ended"},
};
// clang-format on

class CInterfaceBadCall : public testing::TestWithParam<TBadCall> {};

// Each failure returns its code and keeps its message, and the show it was given still draws.
TEST_P(CInterfaceBadCall, ReturnsItsCodeAndMessageAndLeavesTheShowWorking) {
    const TBadCall& C = GetParam();
    TShowFiles Files;
    const TShowPtr Show = Owned(kelvra_show_open_file("two.toml", nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    EXPECT_EQ(C.Call(Show.get()), C.Result);
    const std::string Message = C.Message, Kept = kelvra_last_error();
    if (Message.ends_with("..."))
        EXPECT_EQ(Kept.substr(0, Message.size() - 3), Message.substr(0, Message.size() - 3)) << Kept;
    else
        EXPECT_EQ(Kept, Message);
    EXPECT_EQ(Frame(Show.get(), Width, Height, Stride), 0) << kelvra_last_error();
}

INSTANTIATE_TEST_SUITE_P(Table, CInterfaceBadCall, testing::ValuesIn(BadCalls),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CInterface, FreeingNullDoesNothing) { kelvra_show_free(nullptr); }

// The exporter's frames of a scene, with the random picks seeded with Seed, as R, G, B, 255.
std::vector<std::vector<uint8_t>> ExporterFrames(TScene Scene, uint32_t Seed, int Frames, double Rate = 60) {
    Stage::TStage Exporter(std::move(Scene), Rate);
    std::vector<std::vector<uint8_t>> Result;
    Exporter.Play(Seed, Frames, [&](int64_t, const TDirectDrawSurface& Back, std::span<const TRect>) {
        std::vector<uint8_t>& Pixels = Result.emplace_back(Buffer());
        for (int32_t K = 0; K < Width * Height; ++K) {
            const uint32_t P = Back.Bits()[K];
            Pixels[4 * K] = uint8_t(P >> 16), Pixels[4 * K + 1] = uint8_t(P >> 8),
                       Pixels[4 * K + 2] = uint8_t(P);
            Pixels[4 * K + 3] = 255;
        }
    });
    return Result;
}

// A caller's buffer for whole frames, its rows Pad bytes longer than the canvas's.
struct TTarget {
    explicit TTarget(int Pad = 0) : Stride(::Stride + Pad), Pixels(Buffer(size_t(Stride) * Height)) {}
    // The frame it holds, without the padding.
    std::vector<uint8_t> Rows() const {
        std::vector<uint8_t> Result;
        for (int Y = 0; Y < Height; ++Y)
            Result.insert(Result.end(), Pixels.begin() + Y * Stride, Pixels.begin() + Y * Stride + ::Stride);
        return Result;
    }
    int Stride;
    std::vector<uint8_t> Pixels;
};

// The next frame of Show, drawn into Target.
std::vector<uint8_t> DrawInto(kelvra_show* Show, TTarget& Target) {
    EXPECT_EQ(kelvra_show_frame(Show, Target.Pixels.data(), Width, Height, Target.Stride), 0)
        << kelvra_last_error();
    return Target.Rows();
}

int Lit(const std::vector<uint8_t>& Frame) {
    int Count = 0;
    for (size_t K = 0; K < Frame.size(); K += 4) Count += Frame[K] | Frame[K + 1] | Frame[K + 2] ? 1 : 0;
    return Count;
}

constexpr int ShowFrames = 200;

// How a caller hands its buffers to the frames: whole frames into any buffer, and only what changed when
// asked for into the buffer of the frame before, or everything after a repaint.
struct TBufferCase {
    const char* Name;
    std::function<std::vector<uint8_t>(kelvra_show* Show, TTarget& A, TTarget& B, int Frame)> Draw;
    friend void PrintTo(const TBufferCase& C, std::ostream* Out) { *Out << C.Name; }
};

// The next frame of Show, only what changed written into Target, which holds the frame before.
std::vector<uint8_t> DrawChangedInto(kelvra_show* Show, TTarget& Target) {
    EXPECT_EQ(
        kelvra_show_draw(Show, Target.Pixels.data(), Width, Height, Target.Stride, KELVRA_FRAME_CHANGED_ONLY),
        0)
        << kelvra_last_error();
    return Target.Rows();
}

const TBufferCase BufferCases[] = {
    {"OneBufferForEveryFrame", [](kelvra_show* S, TTarget& A, TTarget&, int) { return DrawInto(S, A); }},
    // A frame is written whole whatever the buffer held: one freed and made again at the same address, or
    // drawn over, gets the frame and nothing of the one before.
    {"OneBufferDrawnOverBeforeEveryFrame",
     [](kelvra_show* S, TTarget& A, TTarget&, int) {
         std::fill(A.Pixels.begin(), A.Pixels.end(), uint8_t(0x77));
         return DrawInto(S, A);
     }},
    {"ChangedOnlyIntoOneBuffer",
     [](kelvra_show* S, TTarget& A, TTarget&, int) { return DrawChangedInto(S, A); }},
    {"ChangedOnlyAfterARepaintOfABufferDrawnOver",
     [](kelvra_show* S, TTarget& A, TTarget&, int I) {
         if (I % 7 == 3) {
             std::fill(A.Pixels.begin(), A.Pixels.end(), uint8_t(0x77));
             kelvra_show_repaint(S);
         }
         return DrawChangedInto(S, A);
     }},
    {"TwoBuffersInTurn",
     [](kelvra_show* S, TTarget& A, TTarget& B, int I) { return DrawInto(S, I % 2 ? B : A); }},
    {"RepaintedAfterTheCallerDrewOverIt",
     [](kelvra_show* S, TTarget& A, TTarget&, int) {
         std::fill(A.Pixels.begin(), A.Pixels.end(), uint8_t(0x77));
         kelvra_show_repaint(S);
         return DrawInto(S, A);
     }},
};

class CInterfaceFrames : public testing::TestWithParam<TBufferCase> {};

TEST_P(CInterfaceFrames, AreTheExportersFramesOfTheSceneWithTheSameSeed) {
    TShowFiles Files;
    const auto Expected = ExporterFrames(ReadScene("two.toml"), 77, ShowFrames);
    const TShowPtr Show = Owned(kelvra_show_open_file("two.toml", nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    kelvra_show_seed(Show.get(), 77);
    TTarget A, B(12);
    int Shown = 0;
    for (int I = 0; I < ShowFrames; ++I) {
        const std::vector<uint8_t> Frame = GetParam().Draw(Show.get(), A, B, I);
        ASSERT_EQ(Frame, Expected[I]) << "frame " << I + 1;
        Shown += Lit(Frame);
    }
    EXPECT_GT(Shown, 0) << "the frames show letters";
}

INSTANTIATE_TEST_SUITE_P(Buffers, CInterfaceFrames, testing::ValuesIn(BufferCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The built-in show starts with its first line, as kelvra-render plays it without a scene.
TEST(CInterfaceBuiltIn, DrawsTheExportersFramesOfTheBuiltInShow) {
    TShowFiles Files;
    const auto Expected = ExporterFrames(ReadBuiltInScene(), Stage::DefaultSeed, ShowFrames);
    const TShowPtr Show = Owned(kelvra_show_open_builtin(nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    TTarget Target;
    for (int I = 0; I < ShowFrames; ++I)
        ASSERT_EQ(DrawInto(Show.get(), Target), Expected[I]) << "frame " << I + 1;
    EXPECT_GT(Lit(Expected.back()), 0) << "the first line shows";
}

// A scene in a TrueType font of its own, given as text: its strip is rendered as for a scene file, and the
// frames are the exporter's of that file.
TEST(CInterfaceFont, ASceneInItsOwnFontGivenAsTextDrawsTheExportersFrames) {
    TShowFiles Files;
    const std::string Text = "[font]\nfile = \"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf\"\nsize = 24\n"
                             "[[line]]\nx = 8\ny = 8\ntext = \"Zürich, Ελληνικά\"\neffect = \"typewriter\"\n"
                             "color = \"#80c0ff\"\n";
    std::ofstream("font.toml") << Text;
    constexpr int Frames = 60;
    const auto Expected = ExporterFrames(ReadScene("font.toml"), Stage::DefaultSeed, Frames);
    const TShowPtr Show = Owned(kelvra_show_open_text(Text.c_str(), ".", nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    TTarget Target;
    for (int I = 0; I < Frames; ++I) ASSERT_EQ(DrawInto(Show.get(), Target), Expected[I]) << "frame " << I + 1;
    EXPECT_GT(Lit(Expected.back()), 0) << "the line shows";
}

constexpr const char* DejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A font given in a scene's place: through the C interface, and as kelvra-render's --font, --font-size and
// --color give it, or the message the show is refused with.
struct TFontCase {
    const char* Name;
    std::function<kelvra_show*()> Open;
    const char* Scene;   // the scene file kelvra-render is given, or "" for the built-in show
    TFontRequest Render; // its font for the same frames
    const char* Message; // null for a show that opens; else the message, or where it starts ("...")
    friend void PrintTo(const TFontCase& C, std::ostream* Out) { *Out << C.Name; }
};

constexpr TGlyphColours Blue{0x80C0FF, 0x2040FF}, Gold{0xFFD080, 0xFFD080};

const TFontCase FontCases[] = {
    {"Family",
     [] { return kelvra_show_open_file_font("two.toml", "DejaVu Sans Mono", 24, "#80c0ff,#2040ff"); },
     "two.toml",
     {"DejaVu Sans Mono", 24, Blue},
     nullptr},
    {"FamilyThroughTheCallWithoutASize",
     [] { return kelvra_show_open_file("two.toml", "DejaVu Sans"); },
     "two.toml",
     {"DejaVu Sans"},
     nullptr},
    {"FontFileForATextScene",
     [] { return kelvra_show_open_text_font(TwoLines, ".", DejaVuMono, 0, "#ffd080"); },
     "two.toml",
     {DejaVuMono, DefaultFontSize, Gold},
     nullptr},
    {"StripInTheScenesPlace",
     [] { return kelvra_show_open_file("two.toml", "Font.bmp"); },
     "two.toml",
     {"Font.bmp"},
     nullptr},
    {"FamilyForTheBuiltInShow",
     [] { return kelvra_show_open_builtin_font("DejaVu Sans Mono", 20, nullptr); },
     "",
     {"DejaVu Sans Mono", 20},
     nullptr},
    {"UnknownFamily",
     [] { return kelvra_show_open_file("two.toml", "DejaVu Sanz Mono"); },
     "",
     {},
     "kelvra: error: no installed font family is named \"DejaVu Sanz Mono\"; the nearest are \"DejaVu "
     "Sans Mono\"..."},
    {"MissingFontFile",
     [] { return kelvra_show_open_builtin("none.ttf"); },
     "",
     {},
     "kelvra: error: cannot load the font file \"none.ttf\": no such file"},
    {"SizeBelowTheSmallest",
     [] { return kelvra_show_open_file_font("two.toml", "DejaVu Sans Mono", 7, nullptr); },
     "",
     {},
     "kelvra: error: bad font size 7: expected a whole number from 8 to 512"},
    {"SizeAboveTheLargest",
     [] { return kelvra_show_open_builtin_font("DejaVu Sans Mono", 513, ""); },
     "",
     {},
     "kelvra: error: bad font size 513: expected a whole number from 8 to 512"},
    {"NegativeSize",
     [] { return kelvra_show_open_text_font(TwoLines, ".", DejaVuMono, -32, nullptr); },
     "",
     {},
     "kelvra: error: bad font size -32: expected a whole number from 8 to 512"},
    {"SizeOfAStrip",
     [] { return kelvra_show_open_file_font("two.toml", "Font.bmp", 24, nullptr); },
     "",
     {},
     "kelvra: error: a font's size and colours apply to a font that is a TrueType/OpenType file or a family; "
     "a glyph strip's pixels carry their own size and colours"},
    {"ColoursWithoutAFont",
     [] { return kelvra_show_open_file_font("two.toml", nullptr, 0, "#ffffff"); },
     "",
     {},
     "kelvra: error: a font's size and colours apply to a font that is a TrueType/OpenType file or a family; "
     "a glyph strip's pixels carry their own size and colours"},
    {"ColourCutShort",
     [] { return kelvra_show_open_file_font("two.toml", "DejaVu Sans", 0, "#fff,#000"); },
     "",
     {},
     "kelvra: error: bad colours \"#fff,#000\": expected #rrggbb or #rrggbb,#rrggbb"},
    {"NullPathWithAFont",
     [] { return kelvra_show_open_file_font(nullptr, "DejaVu Sans", 24, nullptr); },
     "",
     {},
     "kelvra_show_open_file_font: error: the scene's path is null"},
    {"NullTextWithAFont",
     [] { return kelvra_show_open_text_font(nullptr, ".", "DejaVu Sans", 24, nullptr); },
     "",
     {},
     "kelvra_show_open_text_font: error: the scene's text is null"},
};

class CInterfaceFonts : public testing::TestWithParam<TFontCase> {};

// A font that draws gives kelvra-render's frames with that font, which are not those of the scene's own;
// one that does not is refused with the programs' message.
TEST_P(CInterfaceFonts, DrawKelvraRendersFramesOrAreRefusedWithItsMessage) {
    const TFontCase& C = GetParam();
    TShowFiles Files;
    const TShowPtr Show = Owned(C.Open());
    if (C.Message) {
        EXPECT_EQ(Show, nullptr);
        const std::string Message = C.Message, Kept = kelvra_last_error();
        if (Message.ends_with("..."))
            EXPECT_EQ(Kept.substr(0, Message.size() - 3), Message.substr(0, Message.size() - 3)) << Kept;
        else
            EXPECT_EQ(Kept, Message);
        return;
    }
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    // As kelvra-render reads its scene and --font.
    const bool BuiltIn = !*C.Scene;
    TScene Scene = BuiltIn ? ReadBuiltInScene() : ReadScene(C.Scene, C.Render);
    if (BuiltIn) UseFont(Scene, C.Render);
    constexpr int Frames = 60;
    const auto Expected = ExporterFrames(std::move(Scene), Stage::DefaultSeed, Frames);
    const auto Own = ExporterFrames(BuiltIn ? ReadBuiltInScene() : ReadScene(C.Scene), Stage::DefaultSeed, Frames);
    TTarget Target;
    for (int I = 0; I < Frames; ++I) ASSERT_EQ(DrawInto(Show.get(), Target), Expected[I]) << "frame " << I + 1;
    EXPECT_GT(Lit(Expected.back()), 0) << "the letters show";
    EXPECT_NE(Expected.back(), Own.back()) << "the font given is not the scene's own";
}

INSTANTIATE_TEST_SUITE_P(Table, CInterfaceFonts, testing::ValuesIn(FontCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(CInterfaceEnd, ComesInTheFrameTheExportersShowEnds) {
    TShowFiles Files;
    const TShowPtr Show = Owned(kelvra_show_open_text(TwoLines, ".", nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    Stage::TStage Exporter(ReadScene("two.toml"), 60);
    const int64_t Frames = Exporter.Play(Stage::DefaultSeed, 0, nullptr);
    TTarget Target;
    for (int64_t I = 1; I < Frames; ++I) {
        DrawInto(Show.get(), Target);
        ASSERT_EQ(kelvra_show_ended(Show.get()), 0) << "frame " << I;
    }
    DrawInto(Show.get(), Target);
    EXPECT_EQ(kelvra_show_ended(Show.get()), 1) << "ended in frame " << Frames;
}

// A scene of its own size draws at that size only; its rise-in starts below its own bottom edge.
TEST(CInterfaceCanvas, IsTheScenesOwnSize) {
    TShowFiles Files;
    const TShowPtr Show = Owned(kelvra_show_open_text(
        "width = 320\nheight = 200\n[[line]]\ntext = \"up\"\neffect = \"rise in\"\nx = 10\ny = 150\n", ".",
        "Small.bmp"));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    EXPECT_EQ(kelvra_show_width(Show.get()), 320);
    EXPECT_EQ(kelvra_show_height(Show.get()), 200);
    std::vector<uint8_t> Pixels = Buffer(size_t(320) * 200 * 4);
    EXPECT_EQ(kelvra_show_frame(Show.get(), Pixels.data(), Width, Height, Stride), KELVRA_BAD_ARGUMENT);
    // The line starts a letter's height (5) below the canvas and moves from its fifth frame on, one row a
    // frame: its top row comes onto a canvas 200 high with the sixth row, in frame 4 + 5 + 1.
    int FirstLit = 0;
    for (int Frame = 1; Frame <= 40 && !FirstLit; ++Frame) {
        ASSERT_EQ(kelvra_show_frame(Show.get(), Pixels.data(), 320, 200, 320 * 4), 0) << kelvra_last_error();
        for (size_t K = 0; K < Pixels.size() && !FirstLit; K += 4)
            if (Pixels[K] | Pixels[K + 1] | Pixels[K + 2]) FirstLit = Frame;
    }
    EXPECT_EQ(FirstLit, 4 + 5 + 1);
}

// The built-in show on the shipped strip and the test scene on its small strip, each seeded its own way.
struct TTwoShows {
    TShowPtr Built = Owned(kelvra_show_open_builtin(nullptr));
    TShowPtr Small = Owned(kelvra_show_open_file("two.toml", nullptr));
    TTwoShows() {
        kelvra_show_seed(Built.get(), 5);
        kelvra_show_seed(Small.get(), 9);
        // Beside the built-in show's first line, one by hand, as a button adds it.
        kelvra_show_add_line(Built.get(), 0, 300, "Случайно", "random reveal", "random hide");
    }
};

TEST(TwoShows, DrawnInTurnAreEachAsAlone) {
    TShowFiles Files;
    std::vector<std::vector<uint8_t>> BuiltAlone, SmallAlone;
    {
        TTwoShows Alone;
        ASSERT_NE(Alone.Built, nullptr) << kelvra_last_error();
        TTarget Target;
        for (int I = 0; I < ShowFrames; ++I) BuiltAlone.push_back(DrawInto(Alone.Built.get(), Target));
    }
    {
        TTwoShows Alone;
        ASSERT_NE(Alone.Small, nullptr) << kelvra_last_error();
        TTarget Target;
        for (int I = 0; I < ShowFrames; ++I) SmallAlone.push_back(DrawInto(Alone.Small.get(), Target));
    }
    TTwoShows Both;
    TTarget BuiltTarget, SmallTarget;
    for (int I = 0; I < ShowFrames; ++I) {
        ASSERT_EQ(DrawInto(Both.Built.get(), BuiltTarget), BuiltAlone[I])
            << "the built-in show's frame " << I + 1;
        ASSERT_EQ(DrawInto(Both.Small.get(), SmallTarget), SmallAlone[I])
            << "the small show's frame " << I + 1;
    }
    EXPECT_NE(BuiltAlone.back(), SmallAlone.back()) << "the two shows differ";
    EXPECT_GT(Lit(BuiltAlone[100]), 0);
    EXPECT_GT(Lit(SmallAlone[100]), 0);
}

// The canvas of Show as the bytes R, G, B, 255 of an opaque frame.
std::vector<uint8_t> CanvasBytes(const kelvra_show* Show) {
    const uint32_t* Canvas = kelvra_show_canvas(Show);
    std::vector<uint8_t> Pixels = Buffer();
    for (int32_t K = 0; K < Width * Height; ++K) {
        Pixels[4 * K] = uint8_t(Canvas[K] >> 16), Pixels[4 * K + 1] = uint8_t(Canvas[K] >> 8);
        Pixels[4 * K + 2] = uint8_t(Canvas[K]), Pixels[4 * K + 3] = 255;
    }
    return Pixels;
}

// Seeks one after the other, each to frame Target after Drawn frames drawn by playing.
struct TSeekCase {
    const char* Name;
    std::vector<std::pair<int, int64_t>> Steps; // frames drawn first, then the frame sought
    friend void PrintTo(const TSeekCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TSeekCase SeekCases[] = {
    {"AheadFromTheStart", {{0, 50}}},
    {"AheadFromMidPlay", {{10, 40}}},
    {"BackFromLater", {{0, 150}, {0, 30}}},
    {"BackWhilePlaying", {{120, 5}}},
    {"ToFrameZero", {{20, 0}}},
    {"ToWhereItIs", {{25, 25}}},
    {"PastTheEnd", {{0, 190}}},
};

class CInterfaceSeek : public testing::TestWithParam<TSeekCase> {};

// A seek draws what playing to the frame draws: the canvas holds that frame, the next frame is the one
// after it, and a buffer drawn into with only what changed is written whole after the seek.
TEST_P(CInterfaceSeek, DrawsWhatPlayingToTheFrameDraws) {
    TShowFiles Files;
    const auto Expected = ExporterFrames(ReadScene("two.toml"), 77, ShowFrames);
    const TShowPtr Show = Owned(kelvra_show_open_file("two.toml", nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    kelvra_show_seed(Show.get(), 77);
    TTarget Target;
    for (const auto& [Drawn, Sought] : GetParam().Steps) {
        for (int I = 0; I < Drawn; ++I) DrawChangedInto(Show.get(), Target);
        ASSERT_EQ(kelvra_show_seek(Show.get(), Sought), 0) << kelvra_last_error();
        EXPECT_EQ(kelvra_show_position(Show.get()), Sought);
        if (Sought > 0) {
            ASSERT_EQ(CanvasBytes(Show.get()), Expected[Sought - 1]) << "the canvas at " << Sought;
        }
        ASSERT_EQ(DrawChangedInto(Show.get(), Target), Expected[Sought]) << "the frame after " << Sought;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CInterfaceSeek, testing::ValuesIn(SeekCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// How a show is told its rate: by the call, or by the options it is opened with.
struct TRateCase {
    const char* Name;
    double Rate;
    std::function<kelvra_show*(double Rate)> Open;
    friend void PrintTo(const TRateCase& C, std::ostream* Out) { *Out << C.Name; }
};

kelvra_show* OpenedAt(double Rate) {
    kelvra_options Options;
    kelvra_options_init(&Options);
    Options.scene_path = "two.toml", Options.rate = Rate, Options.seed = 77;
    return kelvra_show_open(&Options);
}

kelvra_show* RateSetAfterAFewFrames(double Rate) {
    kelvra_show* Show = kelvra_show_open_file("two.toml", nullptr);
    TTarget Target;
    for (int I = 0; I < 9; ++I) DrawInto(Show, Target);
    kelvra_show_seed(Show, 77);
    EXPECT_EQ(kelvra_show_set_rate(Show, Rate), 0) << kelvra_last_error();
    return Show;
}

const TRateCase RateCases[] = {
    {"DefaultIs60", 60,
     [](double) {
         kelvra_show* Show = kelvra_show_open_file("two.toml", nullptr);
         kelvra_show_seed(Show, 77);
         return Show;
     }},
    {"SetAt30", 30, RateSetAfterAFewFrames},
    {"SetAt144", 144, RateSetAfterAFewFrames},
    {"OpenedAt30", 30, OpenedAt},
    {"OpenedAtAQuarter", 0.25, OpenedAt},
};

class CInterfaceRate : public testing::TestWithParam<TRateCase> {};

// At a rate, a show's timed lines come in the frames kelvra-render counts them in at that rate, and its
// length is the number of frames kelvra-render writes for the scene at it.
TEST_P(CInterfaceRate, CountsTheFramesAndTheLengthAsKelvraRenderDoesAtThatRate) {
    const TRateCase& C = GetParam();
    TShowFiles Files;
    const TShowPtr Show = Owned(C.Open(C.Rate));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    const auto Expected = ExporterFrames(ReadScene("two.toml"), 77, ShowFrames, C.Rate);
    TTarget Target;
    for (int I = 0; I < ShowFrames; ++I)
        ASSERT_EQ(DrawInto(Show.get(), Target), Expected[I]) << "frame " << I + 1;

    std::ostringstream Rate;
    Rate << C.Rate;
    const std::string Command =
        std::string(RENDER_EXE) + " two.toml --seed 77 --rate " + Rate.str() + " -o frames/ 2> render.log";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
    const auto Written = std::distance(std::filesystem::directory_iterator("frames"), {});
    EXPECT_EQ(kelvra_show_length(Show.get()), Written) << kelvra_last_error();
    EXPECT_EQ(kelvra_show_position(Show.get()), ShowFrames) << "counting the length moves the show";
}

INSTANTIATE_TEST_SUITE_P(Table, CInterfaceRate, testing::ValuesIn(RateCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A scene with a clock of its own (durations, eases, a hold, an until and its length): the library's
// frames at a rate are the exporter's, and its length is the scene's.
TEST(CInterfaceTime, TimedLinesPlayAsTheExporterPlaysThemAndTheLengthIsTheScenes) {
    TShowFiles Files;
    std::ofstream("timed.toml") << R"(font = "Small.bmp"
length = 1.5
[[line]]
x = 3
y = 20
text = "random"
effect = { name = "random reveal", duration = 0.3, ease = "ease-out" }
hold = 0.2
then = { name = "fade out", duration = 0.25 }
[[line]]
x = 40
y = 100
text = "drop"
effect = { name = "drop in", ease = "ease-in-out" }
until = 0.9
then = "shrink away"
at = 0.1
)";
    for (const double Rate : {60.0, 24.0}) {
        kelvra_options Options;
        kelvra_options_init(&Options);
        Options.scene_path = "timed.toml", Options.rate = Rate, Options.seed = 77;
        const TShowPtr Show = Owned(kelvra_show_open(&Options));
        ASSERT_NE(Show, nullptr) << kelvra_last_error();
        const int Frames = int(std::llround(1.5 * Rate));
        EXPECT_EQ(kelvra_show_length(Show.get()), Frames) << Rate;
        const auto Expected = ExporterFrames(ReadScene("timed.toml"), 77, Frames, Rate);
        TTarget Target;
        int Shown = 0;
        for (int I = 0; I < Frames; ++I) {
            const std::vector<uint8_t> Frame = DrawInto(Show.get(), Target);
            ASSERT_EQ(Frame, Expected[size_t(I)]) << "frame " << I + 1 << " at " << Rate;
            Shown += Lit(Frame);
        }
        EXPECT_GT(Shown, Frames / 2) << "the frames show letters";
        EXPECT_EQ(kelvra_show_ended(Show.get()), 1) << "the show ends at its length";
    }
}

// Options filled by the header of an older libkelvra, which ended before `rate`: the fields it has are
// read, the one it lacks keeps its default, whatever lies in memory after the struct it knew.
TEST(CInterfaceOptions, OfAnOlderHeaderTakeTheDefaultsOfTheFieldsItLacks) {
    TShowFiles Files;
    kelvra_options Options;
    kelvra_options_init(&Options);
    Options.scene_path = "two.toml", Options.seed = 77;
    Options.size = offsetof(kelvra_options, rate);
    Options.rate = 12345;
    const TShowPtr Show = Owned(kelvra_show_open(&Options));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    const auto Expected = ExporterFrames(ReadScene("two.toml"), 77, ShowFrames, 60);
    TTarget Target;
    for (int I = 0; I < ShowFrames; ++I)
        ASSERT_EQ(DrawInto(Show.get(), Target), Expected[I]) << "frame " << I + 1;
}

// A text added by hand to a show in a font of its own is drawn from that font, exactly as the same text
// is drawn as the scene's own first line: characters the scene has, characters new to it, and both.
struct TAddedTextCase {
    const char* Name;
    const char* SceneText; // the scene's own line, cleared before the text is added
    const char* Added;
    friend void PrintTo(const TAddedTextCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TAddedTextCase AddedTextCases[] = {
    {"LettersNewToTheShow", "!\"#", "XYZ"},
    {"LettersOfTheScenesFirstCells", "XYZ", "!\"#"},
    {"SomeNewSomeNot", "XY", "YZX Ω"},
    {"CyrillicBesideLatin", "Kelvra", "Привет, Kelvra"},
};

// A scene of one line of Text in DejaVu Sans Mono, whose letters are all as wide.
std::string MonoScene(const std::string& Text) {
    std::string Quoted;
    for (const char C : Text) Quoted += C == '"' ? std::string("\\\"") : std::string(1, C);
    return std::string("[font]\nfile = \"") + DejaVuMono +
           "\"\nsize = 20\n[[line]]\nx = 12\ny = 30\ntext = \"" + Quoted +
           "\"\neffect = \"typewriter\"\nthen = \"fade out\"\n";
}

class CInterfaceAddedText : public testing::TestWithParam<TAddedTextCase> {};

TEST_P(CInterfaceAddedText, IsDrawnFromTheShowsFontAsTheScenesOwnLine) {
    const TAddedTextCase& C = GetParam();
    TShowFiles Files;
    const TShowPtr Show = Owned(kelvra_show_open_text(MonoScene(C.SceneText).c_str(), ".", nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    ASSERT_EQ(kelvra_show_clear(Show.get()), 0);
    ASSERT_EQ(kelvra_show_add_line(Show.get(), 12, 30, C.Added, "typewriter", "fade out"), 0)
        << kelvra_last_error();
    std::ofstream("added.toml") << MonoScene(C.Added);
    constexpr int Frames = 120;
    const auto Expected = ExporterFrames(ReadScene("added.toml"), Stage::DefaultSeed, Frames);
    TTarget Target;
    for (int I = 0; I < Frames; ++I)
        ASSERT_EQ(DrawInto(Show.get(), Target), Expected[I]) << "frame " << I + 1;
    EXPECT_GT(Lit(Expected[60]), 0) << "the letters show";
}

INSTANTIATE_TEST_SUITE_P(Table, CInterfaceAddedText, testing::ValuesIn(AddedTextCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// What a show in a font cannot take by hand: a letter wider than those its scene's characters made, and
// more characters than the strip's cells.
TEST(CInterfaceAddedText, SetsLettersOfAnyWidthAndAnyNumberInTheShowsFont) {
    TShowFiles Files;
    const std::string Narrow =
        "[font]\nfile = \"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\"\n[[line]]\n"
        "x = 0\ny = 0\ntext = \"iii\"\neffect = \"typewriter\"\n";
    const TShowPtr Show = Owned(kelvra_show_open_text(Narrow.c_str(), ".", nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    const int Width = kelvra_show_width(Show.get()), Height = kelvra_show_height(Show.get());
    std::vector<uint8_t> Rgba(std::size_t(Width) * Height * 4);
    ASSERT_EQ(kelvra_show_frame(Show.get(), Rgba.data(), Width, Height, Width * 4), 0);
    // A letter wider than the scene's own, and more distinct letters than a glyph strip has cells.
    EXPECT_EQ(kelvra_show_add_line(Show.get(), 0, 40, "iW", "typewriter", nullptr), 0) << kelvra_last_error();
    std::string Many = "ghijk";
    for (char32_t C = U'Ā'; C <= U'ſ'; ++C) Many += CharacterUtf8(C);
    for (char32_t C = U'А'; C <= U'я'; ++C) Many += CharacterUtf8(C);
    for (char32_t C = U'Α'; C <= U'Ω'; ++C)
        if (C != 0x3A2) Many += CharacterUtf8(C);
    EXPECT_EQ(kelvra_show_add_line(Show.get(), 0, 80, (Many + "ab").c_str(), "typewriter", nullptr), 0)
        << kelvra_last_error();
    // The added lines draw: the rows of both show ink.
    // Seven frames: each line's first letter is typed, and the short line has not ended yet.
    for (int Frame = 0; Frame < 7; ++Frame)
        ASSERT_EQ(kelvra_show_frame(Show.get(), Rgba.data(), Width, Height, Width * 4), 0);
    const auto Inked = [&](int Top, int Bottom) {
        for (int Y = Top; Y < Bottom; ++Y)
            for (int X = 0; X < 100; ++X)
                if (Rgba[(std::size_t(Y) * Width + X) * 4] != 0) return true;
        return false;
    };
    EXPECT_TRUE(Inked(40, 72));
    EXPECT_TRUE(Inked(80, 112));
}

// The shipped strip's letters are 16 × 32 pixels: a line may have 32,768 of them, as the scene reader
// says, whichever way the text comes in.
TEST(CInterfaceAddedText, HoldsTheReadersBoundOnALinesLetters) {
    TShowFiles Files;
    const TShowPtr Show = Owned(kelvra_show_open_builtin(nullptr));
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    EXPECT_EQ(kelvra_show_add_line(Show.get(), 0, 0, std::string(32768, 'a').c_str(), "typewriter", nullptr),
              0)
        << kelvra_last_error();
    EXPECT_EQ(kelvra_show_add_line(Show.get(), 0, 0, std::string(32769, 'a').c_str(), "typewriter", nullptr),
              KELVRA_BAD_ARGUMENT);
    EXPECT_EQ(
        std::string(kelvra_last_error()),
        "kelvra: error: the text has 32769 letters; with letters of 16 × 32 pixels its line would take "
        "16777728 pixels, more than the 16777216 a line may take (at most 32768 letters with this font)");
}

// A font given at opening applies alike to a scene given as text and to the same scene in a file: a text
// outside Windows-1251 is drawn in the font in both.
struct TGivenFontCase {
    const char* Name;
    const char* Font;
    friend void PrintTo(const TGivenFontCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TGivenFontCase GivenFontCases[] = {
    {"FontFile", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Family", "DejaVu Sans Mono"},
};

class CInterfaceGivenFont : public testing::TestWithParam<TGivenFontCase> {};

TEST_P(CInterfaceGivenFont, AppliesAlikeToASceneAsTextAndInAFile) {
    TShowFiles Files;
    const std::string Text = "[[line]]\nx = 8\ny = 8\ntext = \"café, ĉu, Łódź\"\neffect = \"typewriter\"\n";
    std::ofstream("accents.toml") << Text;
    const TShowPtr FromText = Owned(kelvra_show_open_text(Text.c_str(), nullptr, GetParam().Font));
    ASSERT_NE(FromText, nullptr) << kelvra_last_error();
    const TShowPtr FromFile = Owned(kelvra_show_open_file("accents.toml", GetParam().Font));
    ASSERT_NE(FromFile, nullptr) << kelvra_last_error();
    TTarget A, B;
    for (int I = 0; I < 60; ++I)
        ASSERT_EQ(DrawInto(FromText.get(), A), DrawInto(FromFile.get(), B)) << "frame " << I + 1;
    EXPECT_GT(Lit(A.Rows()), 0) << "the letters show";
}

INSTANTIATE_TEST_SUITE_P(Table, CInterfaceGivenFont, testing::ValuesIn(GivenFontCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
