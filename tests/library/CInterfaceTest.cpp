// The C interface: every entry point with arguments it cannot take, and the frames it draws against the
// exporter's, alone and with a second show drawn in turn in the same process.
#include "kelvra/kelvra.h" // the interface under test

#include "scene/Scene.h"         // the scene reader
#include "support/TestSupport.h" // the scratch directory and generated strips
#include "tools/render/Stage.h"  // the exporter's frames of a scene

#include <gtest/gtest.h> // the test framework

#include <algorithm>  // std::fill of a buffer the caller draws over
#include <cmath>      // std::nan, a rate that is no number
#include <filesystem> // the strip copied into the scratch directory
#include <fstream>    // scene files
#include <functional> // each case's call
#include <memory>     // shows freed however a test ends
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
     0, "kelvra: error: bad rate 0.000000: expected a number above 0, up to 1000"},
    {"SetRateAboveTheHighest", [](kelvra_show* S) { return kelvra_show_set_rate(S, 1000.5); }, KELVRA_BAD_ARGUMENT,
     "kelvra: error: bad rate 1000.500000: expected a number above 0, up to 1000"},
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
};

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
std::vector<std::vector<uint8_t>> ExporterFrames(TScene Scene, uint32_t Seed, int Frames) {
    Stage::TStage Exporter(std::move(Scene), 60);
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

// How a caller hands its buffers to the frames: the show writes only what changed into the buffer of the
// frame before, and everything into any other or after a repaint.
struct TBufferCase {
    const char* Name;
    std::function<std::vector<uint8_t>(kelvra_show* Show, TTarget& A, TTarget& B, int Frame)> Draw;
    friend void PrintTo(const TBufferCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TBufferCase BufferCases[] = {
    {"OneBufferForEveryFrame", [](kelvra_show* S, TTarget& A, TTarget&, int) { return DrawInto(S, A); }},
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
    {"Family", [] { return kelvra_show_open_file_font("two.toml", "DejaVu Sans Mono", 24, "#80c0ff,#2040ff"); },
     "two.toml", {"DejaVu Sans Mono", 24, Blue}, nullptr},
    {"FamilyThroughTheCallWithoutASize", [] { return kelvra_show_open_file("two.toml", "DejaVu Sans"); },
     "two.toml", {"DejaVu Sans"}, nullptr},
    {"FontFileForATextScene", [] { return kelvra_show_open_text_font(TwoLines, ".", DejaVuMono, 0, "#ffd080"); },
     "two.toml", {DejaVuMono, DefaultFontSize, Gold}, nullptr},
    {"StripInTheScenesPlace", [] { return kelvra_show_open_file("two.toml", "Font.bmp"); }, "two.toml",
     {"Font.bmp"}, nullptr},
    {"FamilyForTheBuiltInShow", [] { return kelvra_show_open_builtin_font("DejaVu Sans Mono", 20, nullptr); }, "",
     {"DejaVu Sans Mono", 20}, nullptr},
    {"UnknownFamily", [] { return kelvra_show_open_file("two.toml", "DejaVu Sanz Mono"); }, "", {},
     "kelvra: error: no installed font family is named \"DejaVu Sanz Mono\"; the nearest are \"DejaVu "
     "Sans Mono\"..."},
    {"MissingFontFile", [] { return kelvra_show_open_builtin("none.ttf"); }, "", {},
     "kelvra: error: cannot load the font file \"none.ttf\": no such file"},
    {"SizeBelowTheSmallest", [] { return kelvra_show_open_file_font("two.toml", "DejaVu Sans Mono", 7, nullptr); },
     "", {}, "kelvra: error: bad font size 7: expected a whole number from 8 to 512"},
    {"SizeAboveTheLargest", [] { return kelvra_show_open_builtin_font("DejaVu Sans Mono", 513, ""); }, "", {},
     "kelvra: error: bad font size 513: expected a whole number from 8 to 512"},
    {"NegativeSize", [] { return kelvra_show_open_text_font(TwoLines, ".", DejaVuMono, -32, nullptr); }, "", {},
     "kelvra: error: bad font size -32: expected a whole number from 8 to 512"},
    {"SizeOfAStrip", [] { return kelvra_show_open_file_font("two.toml", "Font.bmp", 24, nullptr); }, "", {},
     "kelvra: error: a font's size and colours apply to a font that is a TrueType/OpenType file or a family; "
     "a glyph strip's pixels carry their own size and colours"},
    {"ColoursWithoutAFont", [] { return kelvra_show_open_file_font("two.toml", nullptr, 0, "#ffffff"); }, "", {},
     "kelvra: error: a font's size and colours apply to a font that is a TrueType/OpenType file or a family; "
     "a glyph strip's pixels carry their own size and colours"},
    {"BlackLetters", [] { return kelvra_show_open_file_font("two.toml", "DejaVu Sans", 0, "#000000"); }, "", {},
     "kelvra: error: bad colours \"#000000\": expected #rrggbb or #rrggbb,#rrggbb, not black"},
    {"ColourCutShort", [] { return kelvra_show_open_file_font("two.toml", "DejaVu Sans", 0, "#fff,#000"); }, "",
     {}, "kelvra: error: bad colours \"#fff,#000\": expected #rrggbb or #rrggbb,#rrggbb, not black"},
    {"NullPathWithAFont", [] { return kelvra_show_open_file_font(nullptr, "DejaVu Sans", 24, nullptr); }, "", {},
     "kelvra_show_open_file_font: error: the scene's path is null"},
    {"NullTextWithAFont", [] { return kelvra_show_open_text_font(nullptr, ".", "DejaVu Sans", 24, nullptr); }, "",
     {}, "kelvra_show_open_text_font: error: the scene's text is null"},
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

} // namespace
