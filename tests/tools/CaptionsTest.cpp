// Tests of kelvra-render's captions: SubRip and WebVTT read into cues (a table of files, a table of
// malformed ones with their line numbers), and the captions written over footage and alone, on screen
// inside their cues and not between them, word by word in the active colour.
#include "tools/render/Captions.h" // the cues read
#include "MediaSupport.h"          // footage made by test sources, files read back
#include "support/TestSupport.h"   // the scratch directory and written files
#include "tools/render/Media.h"    // the error of a bad caption file

#include <gtest/gtest.h> // the test framework

#include <QProcess> // runs the tool

#include <algorithm>  // std::max and std::min of columns
#include <climits>    // the extents of none
#include <filesystem> // the scratch folder
#include <string>     // texts
#include <vector>     // cues and pixels

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& Path, const std::string& Text) {
    WriteFile(Path, std::vector<unsigned char>(Text.begin(), Text.end()));
}

// A cue as the tests write what they expect: its times, its rows as words joined by spaces, and each
// word's time.
struct TWantedCue {
    double Start, End;
    std::vector<std::string> Rows;
    std::vector<double> Times = {}; // each word's, in order over the rows; empty: all at the start
};

struct TReadCase {
    const char* Name;
    const char* File;
    std::string Text;
    std::vector<TWantedCue> Cues;
    friend std::ostream& operator<<(std::ostream& Out, const TReadCase& C) { return Out << C.Name; }
};

class CaptionsRead : public testing::TestWithParam<TReadCase> {};

TEST_P(CaptionsRead, GivesEachCuesTimesRowsAndWords) {
    const TReadCase& C = GetParam();
    const std::vector<TCue> Cues = ReadCaptionsText(C.File, C.Text);
    ASSERT_EQ(Cues.size(), C.Cues.size());
    for (std::size_t I = 0; I < Cues.size(); ++I) {
        const TCue& Got = Cues[I];
        const TWantedCue& Want = C.Cues[I];
        EXPECT_DOUBLE_EQ(Got.Start, Want.Start) << "cue " << I;
        EXPECT_DOUBLE_EQ(Got.End, Want.End) << "cue " << I;
        std::vector<std::string> Rows;
        std::vector<double> Times;
        for (const auto& Row : Got.Rows) {
            std::string Text;
            for (const TCueWord& W : Row) {
                Text += (Text.empty() ? "" : " ") + W.Text;
                Times.push_back(W.At);
            }
            Rows.push_back(Text);
        }
        EXPECT_EQ(Rows, Want.Rows) << "cue " << I;
        EXPECT_EQ(Got.WordTimed, !Want.Times.empty()) << "cue " << I;
        if (!Want.Times.empty()) {
            EXPECT_EQ(Times, Want.Times) << "cue " << I;
        }
    }
}

// clang-format off
const TReadCase ReadCases[] = {
    {"SubRip", "a.srt",
     "1\n00:00:01,000 --> 00:00:02,500\nHello there\n\n2\n00:00:03,000 --> 00:01:04,250\nTwo\nrows\n",
     {{1, 2.5, {"Hello there"}}, {3, 64.25, {"Two", "rows"}}}},
    {"SubRipOfWindowsWithAMarkAndTags", "a.SRT",
     "\xEF\xBB\xBF" "1\r\n00:00:01,000 --> 00:00:02,000\r\n<i>Tom</i> &amp; <font color=\"red\">Jerry</font>\r\n\r\n",
     {{1, 2, {"Tom & Jerry"}}}},
    {"SubRipWithoutNumbersOrAnOverride", "a.srt",
     "00:00:01.000 --> 00:00:02.000\n{\\an8}Top\n\n\n00:00:05,000 --> 00:00:06,000\nNext\n",
     {{1, 2, {"Top"}}, {5, 6, {"Next"}}}},
    {"WebVtt", "a.vtt",
     "WEBVTT - a title\nKind: captions\n\nNOTE a note\nover two lines\n\nSTYLE\n::cue { color: red }\n\n"
     "intro\n00:01.000 --> 00:02.000 align:start position:10%\n<v Ada>Hello</v> <c.loud>world</c>\n\n"
     "01:00:00.000 --> 01:00:01.500\n&lt;b&gt; is kept\n",
     {{1, 2, {"Hello world"}}, {3600, 3601.5, {"<b> is kept"}}}},
    {"WebVttWordByWord", "a.vtt",
     "WEBVTT\n\n00:00:01.000 --> 00:00:04.000\nSo <00:00:01.500>we <00:00:02.000><c>begin</c>\nagain <00:00:03.000>now\n",
     {{1, 4, {"So we begin", "again now"}, {1, 1.5, 2, 2, 3}}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, CaptionsRead, testing::ValuesIn(ReadCases),
                         [](const testing::TestParamInfo<TReadCase>& Info) {
                             return std::string(Info.param.Name);
                         });

struct TBadCase {
    const char* Name;
    const char* File;
    std::string Text;
    const char* Message; // the whole first line
    friend std::ostream& operator<<(std::ostream& Out, const TBadCase& C) { return Out << C.Name; }
};

class CaptionsRefused : public testing::TestWithParam<TBadCase> {};

TEST_P(CaptionsRefused, NamesTheLineAndTheCause) {
    const TBadCase& C = GetParam();
    try {
        ReadCaptionsText(C.File, C.Text);
        ADD_FAILURE() << "read without a complaint";
    } catch (const Media::EInputError& Error) {
        EXPECT_EQ(std::string(Error.what()), C.Message);
    }
}

// clang-format off
const TBadCase BadCases[] = {
    {"MalformedTiming", "a.srt", "1\n00:00:01,000 --> 00:00:02,000\nfine\n\n2\n00:00:03 --> 00:00:04,000\nbad\n",
     "a.srt:6: error: malformed cue timing \"00:00:03 --> 00:00:04,000\": expected HH:MM:SS,mmm --> HH:MM:SS,mmm"},
    {"SixtyMinutes", "a.vtt", "WEBVTT\n\n00:60:00.000 --> 01:00:00.000\nx\n",
     "a.vtt:3: error: malformed cue timing \"00:60:00.000 --> 01:00:00.000\": expected [HH:]MM:SS.mmm --> [HH:]MM:SS.mmm"},
    {"EndBeforeStart", "a.srt", "1\n00:00:05,000 --> 00:00:04,000\nback\n",
     "a.srt:2: error: the cue ends (00:00:04.000) before it starts (00:00:05.000)"},
    {"NumberWithoutTiming", "a.srt", "1\nHello\n",
     "a.srt:2: error: expected a cue's timing, as 00:00:01,000 --> 00:00:04,000, not \"Hello\""},
    {"NoHeader", "a.vtt", "00:01.000 --> 00:02.000\nx\n", "a.vtt:1: error: a WebVTT file starts with \"WEBVTT\""},
    {"InlineTimeOutsideTheCue", "a.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nx <00:03.000>y\n",
     "a.vtt:4: error: inline time 00:00:03.000 outside its cue (00:00:01.000 --> 00:00:02.000)"},
    {"InlineTimeGoingBack", "a.vtt", "WEBVTT\n\n00:01.000 --> 00:05.000\nx <00:03.000>y <00:02.000>z\n",
     "a.vtt:4: error: inline time 00:00:02.000 before the one before it"},
    {"NoCues", "a.srt", "\n\n", "a.srt: error: has no cues"},
    {"NeitherSubRipNorWebVtt", "a.ass", "[Script Info]\n",
     "a.ass: error: captions are SubRip (NAME.srt) or WebVTT (NAME.vtt)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Files, CaptionsRefused, testing::ValuesIn(BadCases),
                         [](const testing::TestParamInfo<TBadCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// ---------------------------------------------------------------------------------------------------
// The captions written.

struct TRun {
    int Status = -1;
    std::string Errors;
};

TRun RunTool(const QStringList& Arguments) {
    QProcess Tool;
    Tool.start(QStringLiteral(RENDER_EXE), Arguments);
    EXPECT_TRUE(Tool.waitForFinished(240000)) << "kelvra-render did not finish";
    return {Tool.exitStatus() == QProcess::NormalExit ? Tool.exitCode() : -1,
            Tool.readAllStandardError().toStdString()};
}

int Difference(uint32_t A, uint32_t B) {
    int Largest = 0;
    for (const int Shift : {0, 8, 16})
        Largest = std::max(Largest, std::abs(int(A >> Shift & 0xFF) - int(B >> Shift & 0xFF)));
    return Largest;
}

// Two cues, the first of two rows, with a gap between them.
constexpr const char* TwoCues = "1\n00:00:00,600 --> 00:00:01,600\nFirst cue\nof two rows\n\n"
                                "2\n00:00:02,200 --> 00:00:03,200\nSecond\n";
struct TCueSpan {
    double Start, End;
};
// A cue shorter than its fade in and out together (0.2 s each).
constexpr const char* ShortCue = "1\n00:00:00,600 --> 00:00:00,840\nBlink\n";

struct TShownCase {
    const char* Name;
    QStringList Arguments; // beyond --captions captions.srt
    const char* Output;
    bool OverFootage;
    const char* Captions = TwoCues;
    std::vector<TCueSpan> Spans = {{0.6, 1.6}, {2.2, 3.2}};
    double Margin = 0.3; // how far inside a cue its caption is wholly shown
    friend std::ostream& operator<<(std::ostream& Out, const TShownCase& C) { return Out << C.Name; }
};

class CaptionsShown : public testing::TestWithParam<TShownCase> {};

// Each picture in the lower third: letters (pixels far from the footage's, or seen in a transparent
// file) while a cue is well under way, none before a cue starts or once it has ended.
TEST_P(CaptionsShown, InsideTheirCuesAndNotBetween) {
    const TShownCase& C = GetParam();
    const TScratchDir Scratch;
    WriteText("captions.srt", C.Captions);
    if (C.OverFootage)
        MakeMedia("footage.mp4", {"testsrc2=size=640x360:rate=25:duration=4", "libx264", "", ""});
    ASSERT_FALSE(HasFatalFailure());
    QStringList Arguments{"--captions", "captions.srt", "-o", C.Output};
    Arguments << C.Arguments;
    const TRun Tool = RunTool(Arguments);
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;

    std::vector<std::vector<uint32_t>> Footage;
    if (C.OverFootage)
        ReadMedia("footage.mp4",
                  [&](int64_t, const std::vector<uint32_t>& Pixels) { Footage.push_back(Pixels); });
    int64_t Checked = 0, Shown = 0;
    const std::vector<TStreamInfo> Streams =
        ReadMedia(C.Output, [&](int64_t K, const std::vector<uint32_t>& Pixels) {
            const double Time = double(K) / 25;
            int64_t Letters = 0;
            for (int Y = 240; Y < 360; ++Y)
                for (int X = 0; X < 640; ++X) {
                    const uint32_t P = Pixels[size_t(Y) * 640 + X];
                    Letters += C.OverFootage ? Difference(P, Footage.at(size_t(K))[size_t(Y) * 640 + X]) > 80
                                             : (P >> 24) > 128;
                }
            bool Inside = false, Outside = true;
            for (const TCueSpan& S : C.Spans) {
                Inside |= Time >= S.Start + C.Margin && Time <= S.End - C.Margin;
                Outside &= Time < S.Start - 0.02 || Time > S.End + 0.02;
            }
            if (Inside) {
                EXPECT_GT(Letters, C.Margin < 0.3 ? 50 : 300) << "no caption at " << Time << " s";
            }
            if (Outside) {
                EXPECT_LT(Letters, 20) << "a caption at " << Time << " s";
            }
            Checked += Inside || Outside;
            Shown += Inside;
        });
    ASSERT_FALSE(Streams.empty());
    EXPECT_EQ(Streams[0].Width, 640);
    EXPECT_EQ(Streams[0].Height, 360);
    EXPECT_GT(Checked, 50);
    EXPECT_GT(Shown, 0) << "no picture within a cue: the test proves nothing";
}

// clang-format off
const TShownCase ShownCases[] = {
    {"OverFootage", {"--over", "footage.mp4"}, "captions.mp4", true},
    {"OverFootageAsProRes", {"--over", "footage.mp4"}, "captions.mov", true},
    {"AloneOnATransparentCanvas", {"--size", "640x360", "--rate", "25", "--frames", "100"}, "captions.webm", false},
    {"ShorterThanItsEffectsLeavesByItsEnd", {"--over", "footage.mp4"}, "captions.mp4", true, ShortCue,
     {{0.6, 0.84}}, 0.1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Outputs, CaptionsShown, testing::ValuesIn(ShownCases),
                         [](const testing::TestParamInfo<TShownCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// Where a picture's pixels of a colour lie, in columns, and how many there are.
struct TInk {
    int64_t Count = 0;
    int Left = INT_MAX, Right = INT_MIN;
};

// WebVTT's inline times in a style of one's own: each word comes at its time, the word being spoken in
// the style's active colour (yellow), the words spoken before it in the line's (white), none after it.
TEST(CaptionsWordByWord, EachWordAtItsTimeTheSpokenOneInTheActiveColour) {
    const TScratchDir Scratch;
    WriteText("words.vtt",
              "WEBVTT\n\n00:00:00.500 --> 00:00:03.500\nWWW <00:00:01.300>MMM <00:00:02.100>HHH\n");
    WriteText("style.toml", "[font]\nfamily = \"DejaVu Sans\"\nsize = 40\ncolor = \"#ffffff\"\n\n"
                            "[[line]]\nx = 320\ny = 280\ntext = \"any\"\n"
                            "effect = { name = \"fade in\", duration = 0.2 }\n"
                            "then = { name = \"fade out\", duration = 0.2 }\n"
                            "active_color = \"#ffd000\"\n");
    MakeMedia("footage.mp4", {"color=c=0x203040:size=640x360:rate=25:duration=4", "libx264", "", ""});
    ASSERT_FALSE(HasFatalFailure());
    const TRun Tool = RunTool(
        {"--captions", "words.vtt", "--style", "style.toml", "--over", "footage.mp4", "-o", "words.mp4"});
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;
    std::vector<TInk> White(100), Yellow(100);
    int Top = INT_MAX;
    ReadMedia("words.mp4", [&](int64_t K, const std::vector<uint32_t>& Pixels) {
        for (int Y = 0; Y < 360; ++Y)
            for (int X = 0; X < 640; ++X) {
                const uint32_t P = Pixels[size_t(Y) * 640 + X];
                const int R = int(P >> 16 & 0xFF), G = int(P >> 8 & 0xFF), B = int(P & 0xFF);
                TInk* Ink = R > 200 && G > 200 && B > 200             ? &White[size_t(K)]
                            : R > 200 && G > 170 && G < 235 && B < 90 ? &Yellow[size_t(K)]
                                                                      : nullptr;
                if (!Ink) continue;
                ++Ink->Count;
                Ink->Left = std::min(Ink->Left, X);
                Ink->Right = std::max(Ink->Right, X);
                Top = std::min(Top, Y);
            }
    });
    // At 1.0 s the first word alone, spoken; at 1.8 s the second spoken after the first; at 2.8 s the
    // third after the two; at 0.3 s and 3.7 s nothing.
    EXPECT_GT(Yellow[25].Count, 100);
    EXPECT_LT(White[25].Count, 20);
    EXPECT_GT(White[45].Count, 100);
    EXPECT_GT(Yellow[45].Count, 100);
    EXPECT_LT(White[45].Right, Yellow[45].Left) << "the spoken word stands after the one spoken before it";
    EXPECT_GT(White[70].Count, White[45].Count * 3 / 2) << "two words spoken";
    EXPECT_LT(White[70].Right, Yellow[70].Left);
    EXPECT_GT(Yellow[70].Left, Yellow[45].Right) << "the third word after the second";
    EXPECT_EQ(White[7].Count + Yellow[7].Count, 0) << "nothing before the cue";
    EXPECT_EQ(White[93].Count + Yellow[93].Count, 0) << "nothing after it";
    // The words stand at the style's place: its line's top at y = 280, centred on x = 320.
    EXPECT_NEAR(Top, 280, 12);
    EXPECT_NEAR((White[70].Left + Yellow[70].Right) / 2, 320, 24);
}

struct TCaptionRefusal {
    const char* Name;
    QStringList Arguments;
    const char* Message;
    friend std::ostream& operator<<(std::ostream& Out, const TCaptionRefusal& C) { return Out << C.Name; }
};

class CaptionsRefusedByTheTool : public testing::TestWithParam<TCaptionRefusal> {};

// Status 2, the message, and nothing written.
TEST_P(CaptionsRefusedByTheTool, SaysWhyAndWritesNothing) {
    const TCaptionRefusal& C = GetParam();
    const TScratchDir Scratch;
    WriteText("bad.srt", "1\n00:00:01,000 --> 00:00:02,000\nfine\n\n2\n00:00:03,000 -> 00:00:04,000\nbad\n");
    WriteText("good.srt", "1\n00:00:01,000 --> 00:00:02,000\nfine\n");
    WriteText("strip.toml",
              "[[line]]\nx = 0\ny = 0\ntext = \"x\"\neffect = \"fade in\"\nactive_color = \"#ffd000\"\n");
    WriteText(
        "typo.toml",
        "[font]\nfamily = \"DejaVu Sans\"\n\n[[line]]\nx = 0\ny = 0\ntext = \"x\"\neffect = \"fade inn\"\n");
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    const std::vector<std::string> Before = [] {
        std::vector<std::string> Names;
        for (const auto& E : fs::directory_iterator(".")) Names.push_back(E.path().filename().string());
        std::sort(Names.begin(), Names.end());
        return Names;
    }();
    const TRun Tool = RunTool(C.Arguments);
    EXPECT_EQ(Tool.Status, 2);
    EXPECT_NE(Tool.Errors.find(C.Message), std::string::npos) << Tool.Errors;
    std::vector<std::string> After;
    for (const auto& E : fs::directory_iterator(".")) After.push_back(E.path().filename().string());
    std::sort(After.begin(), After.end());
    EXPECT_EQ(After, Before);
}

// clang-format off
const TCaptionRefusal ToolRefusals[] = {
    {"MalformedCue", {"--captions", "bad.srt", "-o", "out.mp4"},
     "bad.srt:6: error: expected a cue's timing, as 00:00:01,000 --> 00:00:04,000, not \"00:00:03,000 -> 00:00:04,000\""},
    {"MissingFile", {"--captions", "none.vtt", "-o", "out.mp4"}, "none.vtt: error: cannot read"},
    {"StyleWithoutCaptions", {"--style", "strip.toml", "-o", "out.mp4"}, "--style gives the look of --captions"},
    {"CaptionsWithAScene", {"strip.toml", "--captions", "good.srt", "-o", "out.mp4"}, "--captions makes the scene"},
    {"ActiveColourOfAGlyphStrip", {"--captions", "good.srt", "--style", "strip.toml", "-o", "out.mp4"},
     "strip.toml: error: active_color needs a [font] table"},
    {"StyleWithATypo", {"--captions", "good.srt", "--style", "typo.toml", "-o", "out.mp4"},
     "typo.toml:8:10: error: unknown effect \"fade inn\"; did you mean \"fade in\"?"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Inputs, CaptionsRefusedByTheTool, testing::ValuesIn(ToolRefusals),
                         [](const testing::TestParamInfo<TCaptionRefusal>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace

namespace {

// A cue too wide for the canvas is told at its own line, once, and still written.
TEST(CaptionsTooWide, AreToldAtTheirCue) {
    const TScratchDir Scratch;
    WriteText("wide.srt", "1\n00:00:00,100 --> 00:00:00,900\nshort\n\n"
                          "2\n00:00:01,000 --> 00:00:02,000\nA row far too long for a canvas this narrow, by "
                          "a long way indeed\n");
    const TRun Tool = RunTool({"--captions", "wide.srt", "--size", "160x90", "-o", "wide.webm"});
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;
    EXPECT_EQ(Tool.Errors.rfind("wide.srt:6: warning: the cue is ", 0), 0u) << Tool.Errors;
    EXPECT_NE(
        Tool.Errors.find("wider than the canvas's 160: break it into rows\nkelvra-render: wrote wide.webm"),
        std::string::npos)
        << Tool.Errors;
    EXPECT_EQ(Tool.Errors.find("warning", Tool.Errors.find("warning") + 1), std::string::npos)
        << "one warning";
}

} // namespace
