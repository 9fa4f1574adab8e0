// A scene's clock: holds, untils, durations, eases and the show's length, read from scene files and
// played frame by frame.
#include "scene/Scene.h"

#include "scene/HeadlessShow.h"  // lines added by hand to a show played without a window
#include "support/TestSupport.h" // the scratch directory and the glyph strip of 2 × 2 cells

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::all_of over a blank frame
#include <string>    // scene texts
#include <vector>    // the canvas of each frame

namespace {

// What a show drew, frame by frame, of its one line "Hi": where it first showed, first and last stood
// whole, and after which frame it was no longer listed (0: never, within the frames played).
struct TSeen {
    int64_t FirstSeen = 0, FirstWhole = 0, LastWhole = 0, Gone = 0;
    bool operator==(const TSeen&) const = default;
};
std::ostream& operator<<(std::ostream& Out, const TSeen& S) {
    return Out << "{seen " << S.FirstSeen << ", whole " << S.FirstWhole << " to " << S.LastWhole << ", gone "
               << S.Gone << "}";
}

struct TTimingCase {
    const char* Name;
    std::string Keys; // the line's keys beyond its place and text
    double Rate;
    TSeen Seen;
    int64_t Ended = 0;    // the frame after which the show has ended, if it does
    std::string Top = ""; // the scene's own keys
    int32_t Height = 100, Y = 40;
    friend void PrintTo(const TTimingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class SceneTime : public testing::TestWithParam<TTimingCase> {
protected:
    SceneTime() { WriteTestStrip(2, 2); }

    // The canvas of the show of Text, frame by frame, for Count frames; whether a line was listed after
    // each, and the frame after which the show had ended (0: never).
    struct TPlayed {
        std::vector<std::vector<uint32_t>> Frames;
        std::vector<bool> Listed;
        int64_t Ended = 0;
    };
    static TPlayed Play(const std::string& Text, double Rate, int64_t Count) {
        const TScene Scene = ReadSceneText("scene.toml", Text);
        THeadlessDXDraw Device(Scene.Height);
        TDirectDrawSurface Back(Device.FDevice);
        Back.SetSize(Scene.Width, Scene.Height);
        TShow Show(Device, Scene, Rate);
        Show.Start();
        TPlayed Played;
        for (int64_t F = 1; F <= Count; ++F) {
            Show.Frame(Back);
            Played.Frames.emplace_back(Back.Bits(), Back.Bits() + int64_t(Back.Width()) * Back.Height());
            Played.Listed.push_back(!Show.Lines().FList.empty());
            if (Played.Ended == 0 && Show.Ended()) Played.Ended = F;
        }
        return Played;
    }

    TScratchDir Scratch;
};

TEST_P(SceneTime, ALineShowsWholeAndGoesInTheFramesItsTimesGive) {
    const TTimingCase& Case = GetParam();
    const std::string Line = "width = 64\nheight = " + std::to_string(Case.Height) + "\n" + Case.Top +
                             "[[line]]\nx = 10\ny = " + std::to_string(Case.Y) + "\ntext = 'Hi'\n";
    // The whole line: the last frame of a plain typewriter at the same place on the same canvas.
    const std::vector<uint32_t> Whole = Play(Line + "effect = 'typewriter'\n", Case.Rate, 10).Frames.back();

    constexpr int64_t Count = 400;
    const TPlayed Played = Play(Line + Case.Keys, Case.Rate, Count);
    TSeen Seen;
    for (int64_t F = 1; F <= Count; ++F) {
        const std::vector<uint32_t>& Frame = Played.Frames[size_t(F - 1)];
        const bool Blank = std::all_of(Frame.begin(), Frame.end(), [](uint32_t P) { return P == 0; });
        if (!Blank && Seen.FirstSeen == 0) Seen.FirstSeen = F;
        if (Frame == Whole) {
            if (Seen.FirstWhole == 0) Seen.FirstWhole = F;
            Seen.LastWhole = F;
        }
        if (!Played.Listed[size_t(F - 1)] && Seen.Gone == 0 && Seen.FirstSeen != 0) Seen.Gone = F;
    }
    EXPECT_EQ(Seen, Case.Seen);
    EXPECT_EQ(Played.Ended, Case.Ended);
}

// "Hi" typed in takes 10 frames: each letter waits four and appears in its fifth.
// clang-format off
const TTimingCase TimingCases[] = {
    {"WithoutTimesAsEver",           "effect = 'typewriter'\n",                        60, {5, 10, 10, 10},  10},
    {"HoldKeepsItWholeThatLong",     "effect = 'typewriter'\nhold = 2\n",              60, {5, 10, 130, 130}, 130},
    {"HoldCountsAtTheRate",          "effect = 'typewriter'\nhold = 2\n",              50, {5, 10, 110, 110}, 110},
    {"HoldThenTheSuccessor",         "effect = 'typewriter'\nthen = 'fade out'\nhold = 1\n",
                                                                                     60, {5, 10, 70, 129}, 129},
    {"HoldZeroIsNoHold",             "effect = 'typewriter'\nhold = 0\n",              60, {5, 10, 10, 10},  10},
    {"HoldForEver",                  "effect = 'typewriter'\nhold = inf\n",            60, {5, 10, 400, 0},  0},
    {"LengthEndsAHoldForEver",       "effect = 'typewriter'\nhold = inf\n",            60, {5, 10, 120, 121}, 120,
                                     "length = 2\n"},
    {"LengthBeyondTheLines",         "effect = 'typewriter'\n",                        60, {5, 10, 10, 10},  60,
                                     "length = 1\n"},
    {"UntilFromTheShowsStart",       "effect = 'typewriter'\nuntil = 1\n",             60, {5, 10, 60, 60},  60},
    {"UntilStartsTheSuccessor",      "effect = 'typewriter'\nthen = 'fade out'\nuntil = 1\n",
                                                                                     60, {5, 10, 60, 119}, 119},
    {"UntilCountsFromTheShowNotTheLine",
                                     "at = 0.5\neffect = 'typewriter'\nuntil = 1\n",  60, {35, 40, 60, 60}, 60},
    // An until before the entrance has ended: the entrance plays whole, and the line goes at once.
    {"UntilBeforeTheEntranceEnds",   "effect = 'typewriter'\nuntil = 0.1\n",           60, {5, 10, 10, 10},  10},
    // 10 steps over 60 frames: the last is due once round(10 × k / 60) is 10, in frame 57.
    {"DurationOfTheEntrance",        "effect = { name = 'typewriter', duration = 1 }\n",
                                                                                     60, {27, 57, 57, 57}, 57},
    {"DurationAndEaseOut",           "effect = { name = 'typewriter', duration = 1, ease = 'ease-out' }\n",
                                                                                     60, {19, 50, 50, 50}, 50},
    {"EaseInOverItsOwnSteps",        "effect = { name = 'typewriter', ease = 'ease-in' }\n",
                                                                                     60, {7, 10, 10, 10},  10},
    // The fade out of "Hi" takes 58 steps: spread over 30 frames, and its frame at the end.
    {"DurationOfTheSuccessor",       "effect = 'typewriter'\nthen = { name = 'fade out', duration = 0.5 }\n",
                                                                                     60, {5, 10, 10, 41},  41},
    {"DurationHoldAndSuccessor",     "effect = { name = 'typewriter', duration = 0.5 }\nhold = 1\n"
                                     "then = { name = 'fade out', duration = 0.5, ease = 'ease-in-out' }\n",
                                                                                     60, {14, 29, 89, 119}, 119},
    // Whatever the canvas, a drop-in with a duration is at rest in its last frame, and not before.
    {"DropInOnATallCanvas",          "effect = { name = 'drop in', duration = 1 }\n",  60, {1, 60, 61, 61},  61,
                                     "", 4096, 4000},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Scenes, SceneTime, testing::ValuesIn(TimingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A line added by hand keeps its time, counted from the show's start at the show's rate: a caption given
// in code with a hold or an until stays as long as one read from a scene file.
TEST(SceneTimeByHand, ALineAddedToAShowKeepsItsHoldAndUntil) {
    TScratchDir Scratch;
    WriteTestStrip(2, 2);
    const TScene Scene =
        ReadSceneText("scene.toml", "[[line]]\nx = 0\ny = 0\ntext = 'a'\neffect = 1\nat = 100\n");
    for (const double Rate : {60.0, 30.0}) {
        THeadlessShow Show(Scene, Rate);
        TSceneLine Held{10, 20, "Hi", 1, 0, {}};
        Held.Hold = 1;
        TSceneLine Until = Held;
        Until.Hold.reset();
        Until.Until = 0.5;
        Show.AddLine(Held);
        Show.AddLine(Until);
        // Both typed in by frame 10; one held a second after it, the other gone at half a second.
        std::vector<int64_t> Gone(2, 0);
        for (int64_t F = 1; F <= 200; ++F) {
            Show.Frame();
            const auto& Lines = Show.Played().Lines().List();
            if (Gone[1] == 0 && Lines.size() < 2) Gone[1] = F;
            if (Gone[0] == 0 && Lines.empty()) Gone[0] = F;
        }
        EXPECT_EQ(Gone, (std::vector<int64_t>{10 + std::llround(Rate), std::llround(0.5 * Rate)})) << Rate;
    }
}

} // namespace
