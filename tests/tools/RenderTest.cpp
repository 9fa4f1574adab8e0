// Tests of kelvra-render: what it writes decodes to the engine's own frames, each at its time; the same
// seed gives the same file; and every way it can fail says why and leaves nothing behind.
#include "ExportDecoders.h"      // the files read back by their formats' decoders
#include "support/TestSupport.h" // the scratch directory, written files and generated strips
#include "tools/render/Stage.h"  // the drawing area and the seeded picks the tool plays with
#include "tools/render/Timing.h" // which frame each picture shows (pinned down in TimingTest)

#include <gtest/gtest.h> // the test framework

#include <gif_lib.h>    // giflib's reader
#include <webp/demux.h> // WebPAnimDecoder

#include <QByteArray> // the files written
#include <QFile>      // reads them
#include <QImage>     // reads the PNG frames
#include <QProcess>   // runs the tool

#include <fcntl.h>  // the terminal's descriptors
#include <signal.h> // the signal that interrupts a run
#include <stdlib.h> // posix_openpt and the terminal's name
#include <sys/stat.h> // umask: the permissions a file made by open gets
#include <unistd.h> // reads from the terminal

#include <algorithm>  // std::max of a picture's error
#include <chrono>     // waiting for the temporary file
#include <cmath>      // the tone of a soundtrack
#include <filesystem> // the scratch folder's files
#include <memory>     // owns the decoders
#include <optional>   // a row without a scene file
#include <regex>      // the closing summary
#include <set>        // the files in a folder
#include <sstream>    // the description of a difference
#include <string>     // file names and messages
#include <thread>     // waiting for the temporary file
#include <vector>     // frames, pictures and cases

namespace {

namespace fs = std::filesystem;

// Every kind of effect, as first effect or successor, in lines that overlap in time. The last line has
// no time: only the window's button adds it, the exporter never does.
constexpr const char* TestScene = R"(
[[line]]
x = 16
y = 0
text = "Kelvra"
effect = "drop in"
then = "random hide"
at = 0

[[line]]
x = 16
y = 48
text = "Эффект"
effect = "grow in"
then = "shrink away"
at = 0.25

[[line]]
x = 16
y = 96
text = "ab cd"
effect = "random reveal"
then = "fade out"
at = 0.5

[[line]]
x = 320
y = 120
text = "Текст"
effect = "typewriter"
then = "grow away"
at = 0.1

[[line]]
x = 320
y = 290
text = "Kel"
effect = "rise in"
then = "random hide"
at = 0.3

[[line]]
x = 320
y = 200
text = "va"
effect = "fade in"
then = "shrink in"
at = 0.7

[[line]]
x = 0
y = 250
text = "never"
effect = "typewriter"
)";

struct TRun {
    int ExitCode = -1;
    bool Crashed = false;
    std::string Errors;
};

// Runs the tool in the working directory, stderr to a pipe (not a terminal) unless ErrorsTo names one.
TRun RunTool(const QStringList& Arguments, const QString& ErrorsTo = {}) {
    QProcess Tool;
    if (!ErrorsTo.isEmpty()) Tool.setStandardErrorFile(ErrorsTo);
    Tool.start(QStringLiteral(RENDER_EXE), Arguments);
    EXPECT_TRUE(Tool.waitForFinished(120000)) << "kelvra-render did not finish";
    return {Tool.exitCode(), Tool.exitStatus() != QProcess::NormalExit,
            Tool.readAllStandardError().toStdString()};
}

// The engine's own frames of a scene: a show of the scene unit, on a device of its own, with the random
// effects seeded as the tool seeds them.
class TReplay {
public:
    TReplay(TScene Scene, double Rate, uint32_t Seed)
        : FDXDraw(Scene.Height), FBack(FDXDraw.FDevice), FShow(FDXDraw, Scene, Rate),
          FSeeded(FShow.Lines(), Seed) {
        FBack.SetSize(Scene.Width, Scene.Height);
        FShow.Start();
    }

    // Frame N, for N from 1 up, never back.
    const TDirectDrawSurface& Frame(int64_t N) {
        EXPECT_GE(N, FFrame) << "a replay cannot go back";
        while (FFrame < N) {
            FShow.Frame(FBack);
            ++FFrame;
        }
        return FBack;
    }
    // The frame in which every line has ended, from the start.
    int64_t EndOfLines() {
        Frame(1);
        while (!FShow.Ended()) Frame(FFrame + 1);
        return FFrame;
    }

private:
    THeadlessDXDraw FDXDraw;
    TDirectDrawSurface FBack;
    TShow FShow;
    Stage::TSeededPlay FSeeded;
    int64_t FFrame = 0;
};

QByteArray ReadAll(const fs::path& Path) {
    QFile File(QString::fromStdString(Path.string()));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << "cannot read " << Path;
    return File.readAll();
}

// How far a picture is from the engine's frame: the largest difference of a colour channel, and the
// pixels that differ at all. A wrong place or a lost letter differs by a whole letter's colours.
struct TError {
    int Largest = 0;
    int64_t Pixels = 0;
    std::string First; // where the first difference is
};

TError ErrorOf(const TAnimation& Picture, const TDirectDrawSurface& Frame) {
    TError Error;
    for (int32_t Y = 0; Y < CanvasHeight; ++Y)
        for (int32_t X = 0; X < CanvasWidth; ++X) {
            const uint32_t Pixel = Picture.Pixels[size_t(Y) * CanvasWidth + X], Wanted = Frame.Pixel(X, Y);
            // A pixel not wholly opaque would show the page behind: it counts as wrong.
            const uint32_t Seen = Pixel >> 24 == 255 ? Pixel & 0xFFFFFFu : 0xFF000000u;
            if (Seen == Wanted) continue;
            int Largest = Seen > 0xFFFFFFu ? 255 : 0;
            for (const int Shift : {0, 8, 16})
                Largest =
                    std::max(Largest, std::abs(int(Seen >> Shift & 0xFF) - int(Wanted >> Shift & 0xFF)));
            if (Error.Pixels++ == 0) {
                std::ostringstream Out;
                Out << "(" << X << ", " << Y << "): engine " << std::hex << Wanted << ", file " << Seen;
                Error.First = Out.str();
            }
            Error.Largest = std::max(Error.Largest, Largest);
        }
    return Error;
}

enum class TKind { WebP, Gif, Png };

// Lines with times of their own: durations and eases, a hold and an until, on entrances and successors.
constexpr const char* TimedScene = R"(
[[line]]
x = 16
y = 0
text = "Kelvra"
effect = { name = "drop in", duration = 0.4, ease = "ease-out" }
hold = 0.3
then = { name = "random hide", duration = 0.5 }

[[line]]
x = 16
y = 48
text = "ab cd"
effect = { name = "random reveal", ease = "ease-in-out" }
until = 1.5
then = "fade out"
at = 0.2

[[line]]
x = 320
y = 120
text = "Текст"
effect = "typewriter"
hold = 0.25
then = { name = "grow away", duration = 0.3, ease = "ease-in" }
at = 0.1
)";

struct TFormatCase {
    const char* Name;
    TKind Kind;
    const char* Output;
    double Rate;
    uint32_t Seed;
    QStringList Extra;    // more options
    bool BuiltIn = false; // the built-in scene instead of the test scene
    const char* Scene = TestScene;
    friend std::ostream& operator<<(std::ostream& Out, const TFormatCase& C) { return Out << C.Name; }
};

void WriteText(const fs::path& Path, const std::string& Text) {
    WriteFile(Path, std::vector<unsigned char>(Text.begin(), Text.end()));
}

// A scratch working directory with the shipped Font.bmp, the test scene and an empty folder.
struct TStageDir {
    TStageDir() {
        fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
        WriteText("scene.toml", TestScene);
        fs::create_directory("empty");
    }
    TScratchDir Scratch;
};

class Render : public testing::TestWithParam<TFormatCase> {};

// The tool's pictures at their times are the engine's frames on screen at those times: exactly for WebP
// and PNG, within the palette's error for GIF. Frames the clock keeps (TimingTest) are the ones shown.
TEST_P(Render, EachPictureIsTheEnginesFrameOnScreenAtItsTime) {
    const TFormatCase& C = GetParam();
    const TStageDir Dir;
    WriteText("scene.toml", C.Scene);
    QStringList Arguments{C.BuiltIn ? "-" : "scene.toml", "-o", C.Output, "--rate", QString::number(C.Rate)};
    if (C.Seed != Stage::DefaultSeed) Arguments << "--seed" << QString::number(C.Seed);
    Arguments << C.Extra;
    const TRun Run = RunTool(Arguments);
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors;
    // A run whose stderr is no terminal shows no progress: only the closing summary of the output.
    EXPECT_TRUE(std::regex_match(Run.Errors, std::regex("kelvra-render: wrote [^\n]*\n"))) << Run.Errors;

    // Without --frames: until every line has ended, and a second more.
    const int FramesAt = int(C.Extra.indexOf("--frames"));
    const int64_t Frames =
        FramesAt >= 0 ? C.Extra[FramesAt + 1].toLongLong()
                      : TReplay(ReadScene("scene.toml"), C.Rate, C.Seed).EndOfLines() + std::lround(C.Rate);
    TReplay Replay(C.BuiltIn ? ReadBuiltInScene() : ReadScene("scene.toml"), C.Rate, C.Seed);
    const int FpsAt = int(C.Extra.indexOf("--fps"));
    const double Fps = FpsAt >= 0 ? C.Extra[FpsAt + 1].toDouble() : C.Rate;
    const int64_t Units = C.Kind == TKind::Gif ? 100 : 1000;
    const Timing::TSampleClock Clock(C.Rate, Frames, C.Kind == TKind::Gif ? std::min(Fps, 50.0) : Fps, Units,
                                     C.Kind == TKind::Gif ? 2 : 1);

    std::unique_ptr<TAnimation> File;
    if (C.Kind == TKind::WebP) File = std::make_unique<TWebP>(C.Output);
    if (C.Kind == TKind::Gif) File = std::make_unique<TGif>(C.Output, TWritten::Opaque);
    if (C.Kind == TKind::Png) File = std::make_unique<TPngFolder>(C.Output, TWritten::Opaque);
    ASSERT_TRUE(File->Next()) << "no picture in " << C.Output;
    int64_t LitPictures = 0;
    for (int64_t K = 1; K <= Clock.Samples(); ++K) {
        // The picture on show when sample K is due: a still stretch is one longer picture.
        const int64_t At = C.Kind == TKind::Png ? K - 1 : Clock.SampleStart(K);
        while (File->End <= At) ASSERT_TRUE(File->Next()) << "the file ends before " << At;
        const TDirectDrawSurface& Frame = Replay.Frame(Clock.SampleFrame(K));
        LitPictures += LitPixels(Frame) > 0;
        const TError Error = ErrorOf(*File, Frame);
        // A GIF's palette keeps every colour of a picture of 256 or fewer; beyond, libimagequant's are
        // within 6 of each channel over the whole built-in show. A wrong or lost letter is far beyond.
        const int Allowed = C.Kind == TKind::Gif ? 8 : 0;
        ASSERT_LE(Error.Largest, Allowed) << "frame " << Clock.SampleFrame(K) << " at " << At << ": "
                                          << Error.Pixels << " pixels differ, first " << Error.First;
    }
    // A stillness longer than the format's longest picture goes on in more pictures, each the same.
    const TDirectDrawSurface& Last = Replay.Frame(Clock.SampleFrame(Clock.Samples()));
    while (File->Next())
        ASSERT_EQ(ErrorOf(*File, Last).Pixels, 0) << "the file has more pictures than the show";
    EXPECT_GT(LitPictures, Clock.Samples() / 2) << "the show shows nothing: the test proves nothing";
    if (C.Kind == TKind::Png) return;
    // The whole animation lasts as long as the show, to the unit.
    const double Length = double(Frames) * double(Units) / C.Rate;
    EXPECT_GE(double(File->End), Length - 1e-9);
    EXPECT_LT(double(File->End), Length + 1);
}

// clang-format off
const TFormatCase FormatCases[] = {
    {"WebP", TKind::WebP, "show.webp", 60, Stage::DefaultSeed, {}},
    {"WebPAt144HzWithAnotherSeed", TKind::WebP, "show.webp", 144, 7, {}},
    {"WebPAt15PicturesASecond", TKind::WebP, "show.webp", 60, Stage::DefaultSeed, {"--fps", "15"}},
    {"WebPOfTheBuiltInShowsStart", TKind::WebP, "show.webp", 60, Stage::DefaultSeed, {"--frames", "300"}, true},
    // Frames of 20,000 s, beyond the 16,777,215 ms a WebP picture may last.
    {"WebPOfFramesLongerThanAPictureLasts", TKind::WebP, "show.webp", 0.00005, Stage::DefaultSeed, {"--frames", "100"}},
    {"Gif", TKind::Gif, "show.gif", 60, Stage::DefaultSeed, {}},
    {"GifAt25HzKeepsEveryFrame", TKind::Gif, "show.gif", 25, Stage::DefaultSeed, {}},
    {"GifAt12PicturesASecond", TKind::Gif, "SHOW.GIF", 60, 7, {"--fps", "12"}},
    {"PngFrames", TKind::Png, "frames/", 60, Stage::DefaultSeed, {}},
    {"PngFramesIntoAnEmptyFolder", TKind::Png, "empty/", 30, Stage::DefaultSeed, {"--frames", "40"}},
    {"PngFramesOfTimedLines", TKind::Png, "frames/", 60, 7, {}, false, TimedScene},
    {"WebPOfTimedLinesAt50Hz", TKind::WebP, "show.webp", 50, Stage::DefaultSeed, {}, false, TimedScene},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Formats, Render, testing::ValuesIn(FormatCases),
                         [](const testing::TestParamInfo<TFormatCase>& Info) {
                             return std::string(Info.param.Name);
                         });

std::set<std::string> FilesIn(const fs::path& Folder) {
    std::set<std::string> Names;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Folder))
        Names.insert(fs::relative(Entry.path(), Folder).string());
    return Names;
}

struct TLengthCase {
    const char* Name;
    std::string Scene;
    double Rate;
    size_t Frames; // written without --frames
    friend std::ostream& operator<<(std::ostream& Out, const TLengthCase& C) { return Out << C.Name; }
};

class RenderLength : public testing::TestWithParam<TLengthCase> {};

TEST_P(RenderLength, WritesTheFramesTheSceneLasts) {
    const TStageDir Dir;
    WriteText("scene.toml", GetParam().Scene);
    const TRun Run = RunTool({"scene.toml", "-o", "frames/", "--rate", QString::number(GetParam().Rate)});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors;
    EXPECT_EQ(FilesIn("frames").size(), GetParam().Frames);
}

// "Hi" typed in takes 10 frames, its fade out 58 steps.
const std::string TypedHi = "[[line]]\nx = 0\ny = 0\ntext = 'Hi'\n";
// clang-format off
const TLengthCase LengthCases[] = {
    {"TheScenesLength",                 "length = 0.75\n" + TypedHi + "effect = 'typewriter'\n",  60, 45},
    {"TheScenesLengthRoundedAtItsRate", "length = 0.75\n" + TypedHi + "effect = 'typewriter'\n",  30, 23},
    {"ALengthCutsTheLinesShort",        "length = 0.1\n" + TypedHi + "effect = 'typewriter'\nhold = 5\n", 60, 6},
    // Without a length: until the show has come to rest, and a second more.
    {"AHoldForEverComesToRest",         TypedHi + "effect = 'typewriter'\nhold = inf\n",          60, 70},
    // Typed in 57 frames (the last of its 10 steps due in frame 57 of 60), held 30, faded out in 30 and
    // its frame at the end, and a second more.
    {"DurationsAndAHold",               TypedHi + "effect = { name = 'typewriter', duration = 1 }\nhold = 0.5\n"
                                        "then = { name = 'fade out', duration = 0.5 }\n",           60, 178},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Scenes, RenderLength, testing::ValuesIn(LengthCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A scene's canvas is the size of every format's pictures, and its background their ground: the PNG
// frames are the engine's frames on that canvas, pixel for pixel.
TEST(RenderCanvas, EveryFormatHasTheScenesCanvas) {
    const TStageDir Dir;
    WriteText("canvas.toml", "width = 320\nheight = 200\nbackground = '#204060'\n" + std::string(TestScene));
    for (const char* Output : {"canvas.webp", "canvas.gif", "frames/"}) {
        const TRun Run = RunTool({"canvas.toml", "-o", Output, "--frames", "60"});
        ASSERT_EQ(Run.ExitCode, 0) << Output << ": " << Run.Errors;
    }
    const QByteArray WebP = ReadAll("canvas.webp");
    const WebPData Data{reinterpret_cast<const uint8_t*>(WebP.constData()), size_t(WebP.size())};
    WebPAnimDecoderOptions Options;
    ASSERT_TRUE(WebPAnimDecoderOptionsInit(&Options));
    WebPAnimDecoder* Decoder = WebPAnimDecoderNew(&Data, &Options);
    ASSERT_TRUE(Decoder);
    WebPAnimInfo Info{};
    WebPAnimDecoderGetInfo(Decoder, &Info);
    WebPAnimDecoderDelete(Decoder);
    EXPECT_EQ(QSize(int(Info.canvas_width), int(Info.canvas_height)), QSize(320, 200));
    int Error = 0;
    GifFileType* Gif = DGifOpenFileName("canvas.gif", &Error);
    ASSERT_TRUE(Gif) << GifErrorString(Error);
    EXPECT_EQ(QSize(Gif->SWidth, Gif->SHeight), QSize(320, 200));
    DGifCloseFile(Gif, nullptr);

    TReplay Replay(ReadScene("canvas.toml"), 60, Stage::DefaultSeed);
    for (int64_t K = 1; K <= 60; ++K) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "frames/frame_%05lld.png", static_cast<long long>(K));
        const QImage Image = QImage(Name).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Image.size(), QSize(320, 200)) << Name;
        const TDirectDrawSurface& Frame = Replay.Frame(K);
        ASSERT_EQ(Image.pixel(319, 199) & 0xFFFFFFu, 0x204060u) << Name << ": the ground is the background";
        int64_t Differing = 0;
        for (int Y = 0; Y < 200; ++Y)
            for (int X = 0; X < 320; ++X) Differing += (Image.pixel(X, Y) & 0xFFFFFFu) != Frame.Pixel(X, Y);
        ASSERT_EQ(Differing, 0) << Name;
    }
}

// Runs of the same scene and seed are the same file: nothing depends on the clock or the machine.
TEST(RenderSeed, TheSameSeedGivesTheSameFileAndAnotherOtherPicks) {
    const TStageDir Dir;
    for (const char* Output : {"a.webp", "b.webp", "c.webp", "a.gif", "b.gif", "c.gif"}) {
        const bool Other = Output[0] == 'c';
        const TRun Run = RunTool({"scene.toml", "-o", Output, "--seed", Other ? "7" : "1251"});
        ASSERT_EQ(Run.ExitCode, 0) << Run.Errors;
    }
    for (const char* Extension : {".webp", ".gif"}) {
        const std::string A = std::string("a") + Extension, B = std::string("b") + Extension,
                          Other = std::string("c") + Extension;
        EXPECT_EQ(ReadAll(A), ReadAll(B)) << A << " and " << B << " differ";
        EXPECT_NE(ReadAll(A), ReadAll(Other)) << "seed 7 picks the same letters as seed 1251";
    }
}

struct TFailureCase {
    const char* Name;
    QStringList Arguments;
    int ExitCode;
    const char* Message;
    const char* Setup = ""; // "no font", "full folder", "folder named like the output", "narrow font"
    friend std::ostream& operator<<(std::ostream& Out, const TFailureCase& C) { return Out << C.Name; }
};

class RenderFailure : public testing::TestWithParam<TFailureCase> {};

TEST_P(RenderFailure, SaysWhyAndLeavesNothingBehind) {
    const TFailureCase& C = GetParam();
    const TStageDir Dir;
    const std::string Setup = C.Setup;
    if (Setup == "no font") fs::remove("Font.bmp");
    if (Setup == "full folder") {
        fs::create_directory("full");
        WriteFile("full/mine.txt", {'x'});
    }
    if (Setup == "folder named like the output")
        for (const char* Folder : {"folder.webp", "folder.webm", "folder.gif", "folder.mp4"})
            fs::create_directory(Folder);
    if (Setup == "endless moves") {
        WriteText("drop.toml", "[[line]]\nx = 16\ny = 2147483647\ntext = \"Kelvra\"\neffect = \"drop in\"\n");
        WriteText("rise.toml",
                  "[[line]]\nx = 16\ny = -2147483647\ntext = \"Kelvra\"\neffect = \"rise in\"\n");
    }
    if (Setup == "bad scene")
        WriteText("bad.toml", "[[line]]\nx = 1\ny = 2\ntext = \"a\"\neffect = \"typewritter\"\n");
    const std::set<std::string> Before = FilesIn(".");
    const TRun Run = RunTool(C.Arguments);
    EXPECT_FALSE(Run.Crashed);
    EXPECT_EQ(Run.ExitCode, C.ExitCode) << Run.Errors;
    EXPECT_NE(Run.Errors.find(C.Message), std::string::npos) << Run.Errors;
    EXPECT_EQ(FilesIn("."), Before) << "the run left files behind, or took some away";
}

// clang-format off
const TFailureCase FailureCases[] = {
    // Bad usage and bad input: status 2, before anything is written.
    {"NoOutput", {"scene.toml"}, 2, "kelvra-render: error: no output: name one with -o (see --help)"},
    {"UnknownFormat", {"-o", "show.avi"}, 2,
     "kelvra-render: error: cannot tell the format of \"show.avi\": name an animated WebP (NAME.webp), a GIF "
     "(NAME.gif), a video (NAME.mp4, NAME.webm or NAME.mov) or a folder of PNG frames (NAME/)"},
    {"UnknownOption", {"-o", "show.webp", "--speed", "2"}, 2,
     "kelvra-render: error: Unknown option 'speed'.\nTry 'kelvra-render --help' for more information.\n"},
    {"TwoScenes", {"scene.toml", "scene.toml", "-o", "show.webp"}, 2, "kelvra-render: error: one scene at most"},
    {"RateOfZero", {"-o", "show.webp", "--rate", "0"}, 2,
     "kelvra-render: error: bad --rate value \"0\": expected a number above 0, up to 1000"},
    {"SeedNotANumber", {"-o", "show.webp", "--seed", "x"}, 2,
     "kelvra-render: error: bad --seed value \"x\": expected a whole number from 0 to 4294967295"},
    {"NoFrames", {"-o", "show.webp", "--frames", "0"}, 2,
     "kelvra-render: error: bad --frames value \"0\": expected a whole number from 1 to 2147483647"},
    {"GifFasterThanBrowsersPlay", {"-o", "show.gif", "--fps", "60"}, 2,
     "kelvra-render: error: a GIF plays at most 50 pictures a second in real time"},
    // More pictures a second than the show has frames, refused alike for every format.
    {"WebPFasterThanTheShow", {"-o", "show.webp", "--fps", "61"}, 2,
     "kelvra-render: error: --fps 61 is above --rate 60: a file has at most a picture a frame; leave --fps out "
     "for every frame"},
    {"PngFasterThanTheShow", {"-o", "frames/", "--rate", "30", "--fps", "40", "--frames", "5"}, 2,
     "kelvra-render: error: --fps 40 is above --rate 30"},
    {"GifFasterThanTheShow", {"-o", "show.gif", "--rate", "25", "--fps", "40"}, 2,
     "kelvra-render: error: --fps 40 is above --rate 25"},
    // A move from two billion pixels away: the count stops a day after the last line's start.
    {"EndlessDropIn", {"drop.toml", "-o", "show.webp", "--rate", "1"}, 2,
     "drop.toml: error: stopped counting the show's frames at 86401, a day at 1 Hz after its last line starts, "
     "and it has not ended; give its length with --frames N", "endless moves"},
    {"EndlessRiseIn", {"rise.toml", "-o", "frames/", "--rate", "2"}, 2,
     "rise.toml: error: stopped counting the show's frames at 172801, a day at 2 Hz", "endless moves"},
    {"ContactSheetAndOutput", {"--contact-sheet", "sheet", "-o", "show.webp"}, 2,
     "kelvra-render: error: --contact-sheet takes no scene, --output, --rate, --frames, --fps or "
     "--transparent"},
    {"MissingScene", {"missing.toml", "-o", "show.webp"}, 2, "missing.toml: error: cannot read the scene: no such file"},
    {"BadScene", {"bad.toml", "-o", "show.webp"}, 2,
     "bad.toml:5:10: error: unknown effect \"typewritter\"; did you mean \"typewriter\"?", "bad scene"},
    // Without Font.bmp here, the installed one, which a build has not (RenderDefaultFont has the rest).
    {"MissingFontForTheBuiltInScene", {"-o", "show.webp"}, 2,
     "kelvra-render: error: no Font.bmp in the working folder, nor ", "no font"},
    {"MissingFontForASceneThatNamesNone", {"scene.toml", "-o", "show.gif"}, 2,
     "kelvra-render: error: no Font.bmp in the working folder, nor ", "no font"},
    {"MissingFontGiven", {"scene.toml", "--font", "none.bmp", "-o", "show.gif"}, 2,
     "kelvra-render: error: Cannot load \"none.bmp\": no such file"},
    // Outputs that cannot be written: status 1, and no temporary file left.
    {"NoSuchFolder", {"-o", "nowhere/show.webp"}, 1, "nowhere/show.webp: error: cannot write: No such file or directory"},
    {"FolderIsAFile", {"-o", "Font.bmp/show.gif"}, 1, "Font.bmp/show.gif: error: cannot write: Not a directory"},
    {"OutputIsAFolder", {"-o", "folder.webp", "--frames", "5"}, 1, "folder.webp: error: cannot write: ",
     "folder named like the output"},
    {"PngIntoAFolderWithFiles", {"-o", "full/", "--frames", "5"}, 1,
     "full/: error: the folder exists and is not empty; name a new or empty one", "full folder"},
    {"PngUnderNoSuchFolder", {"-o", "nowhere/frames/", "--frames", "5"}, 1, "nowhere/frames/: error: cannot write: "},
    {"Mp4InNoSuchFolder", {"-o", "nowhere/show.mp4"}, 1, "nowhere/show.mp4: error: cannot write: "},
    {"WebMOverAFolder", {"-o", "folder.webm", "--frames", "5"}, 1, "folder.webm: error: cannot write: Is a directory",
     "folder named like the output"},
    // A folder where the file would go reads the same for every format.
    {"WebPOverAFolder", {"-o", "folder.webp", "--frames", "5"}, 1, "folder.webp: error: cannot write: Is a directory\n",
     "folder named like the output"},
    {"GifOverAFolder", {"-o", "folder.gif", "--frames", "5"}, 1, "folder.gif: error: cannot write: Is a directory\n",
     "folder named like the output"},
    {"Mp4OverAFolder", {"-o", "folder.mp4", "--frames", "5"}, 1, "folder.mp4: error: cannot write: Is a directory\n",
     "folder named like the output"},
    {"PngFramesOverAFile", {"-o", "Font.bmp/", "--frames", "5"}, 1, "Font.bmp/: error: cannot write: Not a directory\n"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Render, RenderFailure, testing::ValuesIn(FailureCases),
                         [](const testing::TestParamInfo<TFailureCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A strip narrower than 222 pixels loads with letters 0 pixels wide: the show is written all the same,
// empty, and the tool says why.
TEST(RenderWarning, AStripNarrowerThan222PixelsShowsNoLetters) {
    const TStageDir Dir;
    WriteFile("Font.bmp", MakeBmp(221, 7, [](int32_t, int32_t) { return 0xFFFFFFu; }));
    const TRun Run = RunTool({"-o", "show.webp", "--frames", "3"});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
    EXPECT_NE(Run.Errors.find("kelvra-render: Font.bmp: warning: "), std::string::npos) << Run.Errors;
    EXPECT_NE(Run.Errors.find("shows no letters"), std::string::npos) << Run.Errors;
    EXPECT_TRUE(fs::exists("show.webp"));
}

// A line that ends outside the drawing area is played all the same: the reader's warning, and the show.
TEST(RenderWarning, ALineEndingOutsideTheAreaIsToldAndPlayed) {
    const TStageDir Dir;
    WriteText("outside.toml", "[[line]]\nx = 16\ny = -40\ntext = 'Hi'\neffect = 'drop in'\n");
    const TRun Run = RunTool({"outside.toml", "-o", "show.webp", "--frames", "3"});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Errors;
    const std::string Warning =
        "outside.toml:3:5: warning: the line ends wholly outside the 673 × 345 drawing area, "
        "at x 16 to 47 and y -40 to -9: every effect ends with its line at its x and y\n"
        "    3 | y = -40\n"
        "      |     ^~~\n";
    // The warning, then the closing summary alone.
    EXPECT_EQ(Run.Errors.substr(0, Warning.size()), Warning);
    EXPECT_TRUE(std::regex_match(Run.Errors.substr(std::min(Warning.size(), Run.Errors.size())),
                                 std::regex("kelvra-render: wrote show\\.webp: 3 frames, [^\n]*\n")))
        << Run.Errors;
    EXPECT_TRUE(fs::exists("show.webp"));
}

// Starts a run of the tool that writes Output without end, and returns once its output is open: its
// temporary file or folder, which may have no name at all (Linux's O_TMPFILE), is among its descriptors.
void StartWriting(QProcess& Tool, const char* Output) {
    Tool.start(QStringLiteral(RENDER_EXE), {"-o", Output, "--frames", "10000000"});
    ASSERT_TRUE(Tool.waitForStarted());
    const fs::path Descriptors = "/proc/" + std::to_string(Tool.processId()) + "/fd";
    const std::string Here = fs::current_path().string();
    bool Writing = false;
    for (int I = 0; I < 600 && !Writing; ++I) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::error_code Error;
        for (const fs::directory_entry& Fd : fs::directory_iterator(Descriptors, Error)) {
            const std::string File = fs::read_symlink(Fd.path(), Error).string();
            Writing |= File.rfind(Here + "/", 0) == 0 && File.find("Font.bmp") == std::string::npos;
        }
    }
    EXPECT_TRUE(Writing) << "the output was never opened";
}

struct TInterruptedCase {
    const char* Name;
    const char* Output;
    friend std::ostream& operator<<(std::ostream& Out, const TInterruptedCase& C) { return Out << C.Name; }
};

class RenderInterrupted : public testing::TestWithParam<TInterruptedCase> {};

// A run ended by a signal removes its temporary file and leaves nothing under the output's name.
TEST_P(RenderInterrupted, LeavesNothingBehind) {
    const TStageDir Dir;
    const std::set<std::string> Before = FilesIn(".");
    QProcess Tool;
    StartWriting(Tool, GetParam().Output);
    kill(pid_t(Tool.processId()), SIGTERM);
    ASSERT_TRUE(Tool.waitForFinished(60000));
    EXPECT_EQ(Tool.exitStatus(), QProcess::CrashExit) << "it ends as the signal ends a program";
    EXPECT_EQ(FilesIn("."), Before) << "the run left files behind";
}

const TInterruptedCase InterruptedCases[] = {
    {"WebP", "long.webp"},
    {"Mp4", "long.mp4"},
    {"WebM", "long.webm"},
    {"Mov", "long.mov"},
};

INSTANTIATE_TEST_SUITE_P(Formats, RenderInterrupted, testing::ValuesIn(InterruptedCases),
                         [](const testing::TestParamInfo<TInterruptedCase>& Info) {
                             return std::string(Info.param.Name);
                         });

class RenderKilled : public testing::TestWithParam<TInterruptedCase> {};

// SIGKILL gives no chance to clean up: a single file has no name until it is whole, so nothing is left.
TEST_P(RenderKilled, LeavesNothingBehind) {
    const TStageDir Dir;
    const std::set<std::string> Before = FilesIn(".");
    QProcess Tool;
    StartWriting(Tool, GetParam().Output);
    kill(pid_t(Tool.processId()), SIGKILL);
    ASSERT_TRUE(Tool.waitForFinished(60000));
    EXPECT_EQ(FilesIn("."), Before) << "the run left files behind";
}

const TInterruptedCase KilledCases[] = {
    {"WebP", "long.webp"}, {"Gif", "long.gif"}, {"Mp4", "long.mp4"},
    {"WebM", "long.webm"}, {"Mov", "long.mov"},
};

INSTANTIATE_TEST_SUITE_P(Formats, RenderKilled, testing::ValuesIn(KilledCases),
                         [](const testing::TestParamInfo<TInterruptedCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// The PNG frames of a killed run stay in their hidden folder: the next run into the same output removes
// them, and leaves its own frames alone there.
TEST(RenderKilledFrames, AreRemovedByTheNextRunIntoTheSameFolder) {
    const TStageDir Dir;
    QProcess Tool;
    StartWriting(Tool, "frames/");
    kill(pid_t(Tool.processId()), SIGKILL);
    ASSERT_TRUE(Tool.waitForFinished(60000));
    const TRun Run = RunTool({"-o", "frames/", "--frames", "3"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Errors;
    std::set<std::string> Hidden;
    for (const fs::directory_entry& Entry : fs::directory_iterator("."))
        if (Entry.path().filename().string()[0] == '.') Hidden.insert(Entry.path().filename().string());
    EXPECT_EQ(Hidden, std::set<std::string>{}) << "the killed run's frames are still there";
    EXPECT_EQ(FilesIn("frames"),
              (std::set<std::string>{"frame_00001.png", "frame_00002.png", "frame_00003.png"}));
}

// Runs the tool with stderr on a terminal of its own; Screen gets what it showed there.
TRun RunOnTerminal(const QStringList& Arguments, std::string& Screen) {
    const int Master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(Master, 0);
    EXPECT_EQ(grantpt(Master), 0);
    EXPECT_EQ(unlockpt(Master), 0);
    const TRun Run = RunTool(Arguments, QString::fromLocal8Bit(ptsname(Master)));
    // The child has closed the terminal: what it wrote is still there to read, then the end.
    fcntl(Master, F_SETFL, O_NONBLOCK);
    char Buffer[4096];
    for (ssize_t N; (N = read(Master, Buffer, sizeof Buffer)) > 0;) Screen.append(Buffer, size_t(N));
    close(Master);
    return Run;
}

// On a terminal: one line rewritten in place, frames done of the total and the time left, ended by a
// newline. (Every other run's stderr is a pipe, and shows only the closing summary.)
TEST(RenderProgress, IsOneLineRewrittenOnATerminal) {
    const TStageDir Dir;
    std::string Screen;
    const TRun Run = RunOnTerminal({"scene.toml", "-o", "show.gif", "--frames", "120"}, Screen);
    ASSERT_EQ(Run.ExitCode, 0);
    EXPECT_EQ(Screen.rfind("\rkelvra-render: frame 1 of 120 (0 %), ", 0), 0u) << Screen;
    EXPECT_NE(Screen.find("\rkelvra-render: frame 120 of 120 (100 %), 0:00 left"), std::string::npos)
        << Screen;
    // A terminal shows a newline as a carriage return and a line feed. The line is ended before the
    // closing summary, which is the only other line.
    const std::size_t End = Screen.find("\r\n");
    ASSERT_NE(End, std::string::npos) << Screen;
    EXPECT_EQ(Screen.find("\n"), End + 1) << "one line, and the newline at its end";
    EXPECT_EQ(Screen.find("kelvra-render: wrote show.gif: ", End + 2), End + 2) << Screen;
    EXPECT_EQ(Screen.find('\n', End + 2), Screen.size() - 1) << Screen;
}

// Counting a show's frames to find its length shows on the line too, up to where the count stops.
TEST(RenderProgress, ShowsTheCountOfTheShowsFrames) {
    const TStageDir Dir;
    WriteText("drop.toml", "[[line]]\nx = 16\ny = 2147483647\ntext = \"Kelvra\"\neffect = \"drop in\"\n");
    std::string Screen;
    const TRun Run = RunOnTerminal({"drop.toml", "-o", "show.webp", "--rate", "1"}, Screen);
    EXPECT_EQ(Run.ExitCode, 2);
    // The scene reader's warning for a line that ends outside the drawing area comes first, whole, and
    // the line's first state is the count's first frame.
    EXPECT_EQ(Screen.rfind("drop.toml:3:5: warning: ", 0), 0u) << Screen;
    const std::size_t Line = Screen.find("\rkelvra-render: ");
    ASSERT_NE(Line, std::string::npos) << Screen;
    EXPECT_EQ(Screen.find("\rkelvra-render: counting the show's frames: frame 1 of at most 86401 (0 %), "),
              Line)
        << Screen;
    EXPECT_NE(
        Screen.find("\rkelvra-render: counting the show's frames: frame 86401 of at most 86401 (100 %)"),
        std::string::npos)
        << Screen;
    EXPECT_NE(Screen.find("\r\ndrop.toml: error: stopped counting"), std::string::npos) << Screen;
}

// A run of the tool in a mount namespace of its own, on whose tmpfs of Size at Folder (made here) the
// output goes: a full disk for real, seen by no one else. What is left on it is listed afterwards.
struct TFullDiskRun {
    bool Mounted = false;
    std::string Why; // when it could not be mounted
    TRun Run;
    std::string Left; // the names left on the tmpfs, one a line
};

TFullDiskRun RunOnTmpfs(const std::string& Folder, const char* Size, const QStringList& Arguments) {
    fs::create_directory(Folder);
    // Root may mount in a namespace of its own; anyone else as root of a user namespace.
    QStringList Command{geteuid() == 0 ? "-m" : "-rm",
                        "sh",
                        "-c",
                        "mount -t tmpfs -o size=" + QString(Size) +
                            " tmpfs \"$1\" || exit 99; folder=$1; shift; "
                            "\"$@\"; status=$?; ls -A \"$folder\"; exit $status",
                        "sh",
                        QString::fromStdString(Folder),
                        QStringLiteral(RENDER_EXE)};
    Command << Arguments;
    QProcess Tool;
    Tool.start(QStringLiteral("unshare"), Command);
    TFullDiskRun Result;
    if (!Tool.waitForStarted()) {
        Result.Why = "unshare cannot be started";
        return Result;
    }
    EXPECT_TRUE(Tool.waitForFinished(120000)) << "kelvra-render did not finish";
    const std::string Errors = Tool.readAllStandardError().toStdString();
    if (Tool.exitCode() == 99 || Errors.rfind("unshare: ", 0) == 0) {
        Result.Why = Errors;
        return Result;
    }
    Result.Mounted = true;
    Result.Run = {Tool.exitCode(), Tool.exitStatus() != QProcess::NormalExit, Errors};
    Result.Left = Tool.readAllStandardOutput().toStdString();
    return Result;
}

struct TFullDiskCase {
    const char* Name;
    const char* Output;
    QStringList Extra;
    friend std::ostream& operator<<(std::ostream& Out, const TFullDiskCase& C) { return Out << C.Name; }
};

class RenderFullDisk : public testing::TestWithParam<TFullDiskCase> {};

// Two seconds of a 440 Hz tone as a WAV file of 16-bit mono at 8 kHz, for --audio.
void WriteTone(const fs::path& Path) {
    constexpr uint32_t Rate = 8000, Samples = 2 * Rate, Bytes = 2 * Samples;
    std::vector<unsigned char> Wav;
    const auto Put = [&](uint32_t Value, int Size) {
        for (int I = 0; I < Size; ++I) Wav.push_back(static_cast<unsigned char>(Value >> (8 * I)));
    };
    const auto Tag = [&](const char* Four) {
        for (int I = 0; I < 4; ++I) Wav.push_back(static_cast<unsigned char>(Four[I]));
    };
    Tag("RIFF");
    Put(36 + Bytes, 4);
    Tag("WAVE");
    Tag("fmt ");
    Put(16, 4);
    Put(1, 2); // PCM
    Put(1, 2); // mono
    Put(Rate, 4);
    Put(2 * Rate, 4);
    Put(2, 2);
    Put(16, 2);
    Tag("data");
    Put(Bytes, 4);
    for (uint32_t I = 0; I < Samples; ++I)
        Put(static_cast<uint16_t>(int16_t(std::lround(8000 * std::sin(2 * M_PI * 440 * I / Rate)))), 2);
    WriteFile(Path, Wav);
}

// A disk that fills up while the show is written: status 1, the system's reason, and nothing left on it.
// The PNG frames are many small files, of which the first few fit: the write of a later one fails, and
// the folder with those that fitted must go too.
TEST_P(RenderFullDisk, FailsWithTheSystemsReasonAndLeavesNothing) {
    const TFullDiskCase& C = GetParam();
    const TStageDir Dir;
    WriteTone("tone.wav");
    QStringList Arguments{"-o", QString("full/") + C.Output};
    Arguments << C.Extra;
    const TFullDiskRun Full = RunOnTmpfs("full", "64k", Arguments);
    if (!Full.Mounted) GTEST_SKIP() << "no tmpfs can be mounted here, in a mount namespace: " << Full.Why;
    EXPECT_FALSE(Full.Run.Crashed);
    EXPECT_EQ(Full.Run.ExitCode, 1) << Full.Run.Errors;
    const std::string Message = std::string("full/") + C.Output + ": error: cannot write";
    EXPECT_NE(Full.Run.Errors.find(Message), std::string::npos) << Full.Run.Errors;
    EXPECT_NE(Full.Run.Errors.find(": No space left on device\n"), std::string::npos) << Full.Run.Errors;
    EXPECT_EQ(Full.Left, "") << "left on the disk";
}

// clang-format off
const TFullDiskCase FullDiskCases[] = {
    {"PngFrames", "frames/", {"--frames", "40"}},
    {"WebP", "show.webp", {"--frames", "300"}},
    {"Gif", "show.gif", {"--frames", "300"}},
    {"Mov", "show.mov", {"--frames", "300"}},
    {"Mp4WithASoundtrack", "show.mp4", {"--frames", "3000", "--audio", "tone.wav"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Render, RenderFullDisk, testing::ValuesIn(FullDiskCases),
                         [](const testing::TestParamInfo<TFullDiskCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// Where a file made with O_TMPFILE cannot be named (no /proc to link it through), or the file system has
// no O_TMPFILE, a file is written under a hidden name and renamed: the same bytes, the permissions of a
// file made by open, and no hidden name left. /proc is hidden by a tmpfs over it, in a mount namespace of
// the tool's own.
TEST(RenderWithoutProc, WritesUnderAHiddenNameAndRenames) {
    if (SanitizedBuild) GTEST_SKIP() << "a sanitized build reads its options and threads from /proc";
    const TStageDir Dir;
    const QStringList Outputs{"a.webp", "a.gif", "a.mp4", "a.webm"};
    QStringList Command{geteuid() == 0 ? "-m" : "-rm",
                        "sh",
                        "-c",
                        "mount -t tmpfs tmpfs /proc || exit 99; tool=$1; shift; "
                        "for output; do \"$tool\" -o \"$output\" --frames 5 || exit 1; done",
                        "sh",
                        QStringLiteral(RENDER_EXE)};
    Command << Outputs;
    QProcess Tool;
    Tool.start(QStringLiteral("unshare"), Command);
    ASSERT_TRUE(Tool.waitForFinished(120000));
    const std::string Errors = Tool.readAllStandardError().toStdString();
    if (Tool.exitCode() == 99 || Errors.rfind("unshare: ", 0) == 0)
        GTEST_SKIP() << "/proc cannot be hidden here, in a mount namespace: " << Errors;
    ASSERT_EQ(Tool.exitCode(), 0) << Errors;
    const mode_t Mask = umask(0);
    umask(Mask);
    for (const QString& Output : Outputs) {
        const fs::path File = Output.toStdString();
        ASSERT_TRUE(fs::exists(File)) << File;
        EXPECT_EQ(static_cast<mode_t>(fs::status(File).permissions()), 0666 & ~Mask) << File;
    }
    for (const char* Output : {"a.webp", "a.gif"}) {
        const fs::path Again = std::string("b") + (Output + 1);
        ASSERT_EQ(RunTool({"-o", QString::fromStdString(Again.string()), "--frames", "5"}).ExitCode, 0);
        EXPECT_EQ(ReadAll(Output), ReadAll(Again)) << Output << " differs from the file written with /proc";
        fs::remove(Again);
    }
    for (const fs::directory_entry& Entry : fs::directory_iterator("."))
        EXPECT_NE(Entry.path().filename().string()[0], '.') << "left: " << Entry.path();
}

// Installed, the program finds its Font.bmp in the data folder beside its own, when the working folder
// has none: a copy of it is laid out as the package lays it out.
TEST(RenderDefaultFont, IsTheInstalledOneWhenTheWorkingFolderHasNone) {
    const TStageDir Dir;
    fs::create_directories("usr/bin");
    fs::create_directories("usr/share/kelvra-demo");
    fs::copy_file(RENDER_EXE, "usr/bin/kelvra-render");
    fs::rename("Font.bmp", "usr/share/kelvra-demo/Font.bmp");
    QProcess Tool;
    Tool.start(QString::fromStdString(fs::absolute("usr/bin/kelvra-render").string()),
               {"-o", "show.webp", "--frames", "30"});
    ASSERT_TRUE(Tool.waitForFinished(120000));
    EXPECT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
    EXPECT_TRUE(fs::exists("show.webp"));

    // Without it: where it was looked for, and how to name another.
    fs::remove("usr/share/kelvra-demo/Font.bmp");
    Tool.start(QString::fromStdString(fs::absolute("usr/bin/kelvra-render").string()), {"-o", "none.webp"});
    ASSERT_TRUE(Tool.waitForFinished(120000));
    EXPECT_EQ(Tool.exitCode(), 2);
    EXPECT_EQ(Tool.readAllStandardError().toStdString(),
              "kelvra-render: error: no Font.bmp in the working folder, nor " +
                  fs::absolute("usr/share/kelvra-demo/Font.bmp").string() +
                  "; name a glyph strip with --font FILE\n");
}

// --help-all, which --help lists, prints the help with Qt's own options.
TEST(RenderHelp, HelpAllShowsQtsOptionsToo) {
    QProcess Tool;
    Tool.start(QStringLiteral(RENDER_EXE), {"--help-all"});
    ASSERT_TRUE(Tool.waitForFinished(120000));
    EXPECT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
    const std::string Help = Tool.readAllStandardOutput().toStdString();
    EXPECT_NE(Help.find("--contact-sheet <dir>"), std::string::npos) << Help;
    EXPECT_NE(Help.find("-qmljsdebugger"), std::string::npos) << "no Qt option in\n" << Help;
}

struct TQuietCase {
    const char* Name;
    QStringList Arguments;
    bool Summary; // an animation's closing line
    friend std::ostream& operator<<(std::ostream& Out, const TQuietCase& C) { return Out << C.Name; }
};

class RenderQuiet : public testing::TestWithParam<TQuietCase> {};

// Where XDG_RUNTIME_DIR is unset (root, a service, CI), the tool prints nothing of Qt's: an animation's
// run its closing summary alone.
TEST_P(RenderQuiet, PrintsNothingWithoutARuntimeFolder) {
    const TStageDir Dir;
    QProcess Tool;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    Environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    Tool.setProcessEnvironment(Environment);
    Tool.start(QStringLiteral(RENDER_EXE), GetParam().Arguments);
    ASSERT_TRUE(Tool.waitForFinished(120000));
    EXPECT_EQ(Tool.exitCode(), 0);
    const std::string Errors = Tool.readAllStandardError().toStdString();
    if (GetParam().Summary)
        EXPECT_TRUE(
            std::regex_match(Errors, std::regex("kelvra-render: wrote show\\.webp: 30 frames, [^\n]*\n")))
            << Errors;
    else
        EXPECT_EQ(Errors, "");
}

const TQuietCase QuietCases[] = {
    {"Animation", {"-o", "show.webp", "--frames", "30"}, true},
    {"ContactSheet", {"--contact-sheet", "sheet"}, false},
};

INSTANTIATE_TEST_SUITE_P(Render, RenderQuiet, testing::ValuesIn(QuietCases),
                         [](const testing::TestParamInfo<TQuietCase>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
