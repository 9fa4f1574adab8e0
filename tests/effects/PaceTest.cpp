// Effects given a number of frames: the steps each frame takes, the count of an effect's steps, the eases.
#include "effects/KelvraUnit.h" // the engine under test

#include "effects/KelvraRandom.h" // the seeded picks of the random kinds
#include "support/TestSupport.h"  // the effect fixture and its glyph strip

#include <gtest/gtest.h> // the test framework

#include <cmath>  // std::llround of the steps due
#include <memory> // the effects made by the fixture
#include <string> // texts
#include <tuple>  // the records compared field by field
#include <vector> // the frames of a plain effect

namespace {

constexpr int32_t CellWidth = 2, CellHeight = 3;

struct TPaceCase {
    const char* Name;
    uint8_t Code;
    std::string Text; // spaces inside and at the end: they cost no step, or one at the end
    int32_t Y;
    friend void PrintTo(const TPaceCase& C, std::ostream* Out) { *Out << C.Name; }
};

// A line's time with only its first effect's pace.
TLineTime PaceOf(int64_t Frames, TEase Ease) {
    TLineTime Time;
    Time.Pace = {Frames, Ease};
    return Time;
}

bool SameLetters(const TLetterDataArray& A, const TLetterDataArray& B) {
    const auto Fields = [](const TLetterData& L) {
        return std::tuple(L.Counter, L.Delay, L.Value, L.Target, L.Delta);
    };
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (Fields(A[I]) != Fields(B[I])) return false;
    return true;
}

class Pace : public testing::TestWithParam<TPaceCase> {
protected:
    std::unique_ptr<TKelvra> Make() {
        return Fixture.Make(GetParam().Code, GetParam().Text, 3, GetParam().Y);
    }
    int64_t Steps() { return FindEffectKind(GetParam().Code)->Steps(Make()->FLetters, GetParam().Text); }
    // The typewriter ends in the frame of its last step, every other kind in the frame after it.
    int64_t EndFrame(int64_t LastStep) const { return GetParam().Code == 1 ? LastStep : LastStep + 1; }

    TEffectFixture Fixture{CellWidth, CellHeight};
};

TEST_P(Pace, AnEffectSpreadOverAsManyFramesAsItHasStepsIsThePlainOne) {
    const int64_t S = Steps();
    ASSERT_GT(S, 0);
    TSeededRandom PlainPicks(7), PacedPicks(7);
    Fixture.Lines->SetRandom(&PlainPicks);
    const std::unique_ptr<TKelvra> Plain = Make();
    std::vector<std::vector<uint32_t>> Frames;
    while (Plain->FActive && Frames.size() < 100000) {
        Fixture.Target.Fill(0);
        Plain->Draw(Fixture.Target);
        Frames.emplace_back(Fixture.Target.Bits(), Fixture.Target.Bits() + 673 * 345);
    }
    EXPECT_EQ(int64_t(Frames.size()), EndFrame(S)) << "the plain effect takes one step a frame";

    Fixture.Lines->SetRandom(&PacedPicks);
    const std::unique_ptr<TKelvra> Paced = Make();
    Paced->SetTime(PaceOf(S, TEase::Linear));
    for (size_t F = 0; F < Frames.size(); ++F) {
        ASSERT_TRUE(Paced->FActive) << "ended early, in frame " << F;
        Fixture.Target.Fill(0);
        Paced->Draw(Fixture.Target);
        ASSERT_EQ(std::vector<uint32_t>(Fixture.Target.Bits(), Fixture.Target.Bits() + 673 * 345), Frames[F])
            << "frame " << F + 1;
    }
    EXPECT_FALSE(Paced->FActive);
}

TEST_P(Pace, FrameKOfNHasTakenTheEasedShareOfTheSteps) {
    const int64_t S = Steps();
    for (const TEase Ease : {TEase::Linear, TEase::In, TEase::Out, TEase::InOut}) {
        for (const int64_t N : {int64_t(1), S / 3 + 1, 2 * S + 5}) {
            SCOPED_TRACE(std::string(EaseName(Ease)) + " over " + std::to_string(N) + " frames");
            // The effects share their manager's generator: each draws from its own copy of one sequence.
            TSeededRandom StepPicks(11), PacedPicks(11);
            const std::unique_ptr<TKelvra> Stepped = Make();
            const std::unique_ptr<TKelvra> Paced = Make();
            Paced->SetTime(PaceOf(N, Ease));
            // The frame in which the last step is due: N, or one a little before where rounding brings
            // the last step forward.
            int64_t Taken = 0, LastStepFrame = 0;
            for (int64_t K = 1; K <= N; ++K) {
                Fixture.Lines->SetRandom(&PacedPicks);
                Paced->Draw(Fixture.Target);
                Fixture.Lines->SetRandom(&StepPicks);
                const int64_t Due = std::llround(double(S) * Eased(Ease, double(K) / double(N)));
                for (; Taken < Due; ++Taken)
                    Stepped->FStep(Stepped->FLetters, Stepped->FText, Stepped->FContext);
                if (Due == S && LastStepFrame == 0) LastStepFrame = K;
                ASSERT_TRUE(SameLetters(Paced->FLetters, Stepped->FLetters)) << "frame " << K;
                ASSERT_EQ(Paced->FActive, LastStepFrame == 0 || K < EndFrame(LastStepFrame)) << "frame " << K;
            }
            if (Ease == TEase::Linear) {
                EXPECT_GE(LastStepFrame, N - N / (2 * S))
                    << "linear: the last step at most half a step early";
            }
            EXPECT_EQ(Taken, S) << "every step is taken by the last frame";
            if (LastStepFrame == N) Paced->Draw(Fixture.Target);
            EXPECT_FALSE(Paced->FActive);
        }
    }
}

// clang-format off
const TPaceCase PaceCases[] = {
    {"Typewriter",      1,  "ab c ",  0},
    {"TypewriterSpaces",1,  "   ",    0},
    {"FadeIn",          2,  "ab c",   0},
    {"GrowIn",          4,  "a b ",   10},
    {"ShrinkIn",        5,  "ab",     10},
    {"DropIn",          6,  "ab c",   40},
    {"RiseIn",          7,  " abc",   100},
    {"RandomReveal",    8,  "ab cd",  0},
    {"ShrinkAway",      9,  "abc",    0},
    {"GrowAway",        10, "a c",    0},
    {"FadeOut",         11, "abc ",   0},
    {"RandomHide",      12, "abcdef", 0},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(EveryKind, Pace, testing::ValuesIn(PaceCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A drop-in on the tallest canvas, and one from two billion pixels away, come to rest in the frames given.
TEST(PaceOfAMove, ComesToRestOnTimeWhateverTheDistance) {
    for (const int32_t Y : {4000, 2'000'000'000}) {
        SCOPED_TRACE(Y);
        TEffectFixture Fixture(CellWidth, CellHeight, 4096);
        const std::unique_ptr<TKelvra> Drop = Fixture.Make(6, "seventeen letters", 0, Y);
        Drop->SetTime(PaceOf(72, TEase::Out));
        for (int32_t K = 1; K <= 72; ++K) {
            EXPECT_NE(Drop->FLetters.back().Value, Y) << "at rest early, in frame " << K - 1;
            Drop->Draw(Fixture.Target);
        }
        for (const TLetterData& Letter : Drop->FLetters) EXPECT_EQ(Letter.Value, Y);
        EXPECT_TRUE(Drop->FActive) << "the frame after the last step draws the line at rest once more";
        Drop->Draw(Fixture.Target);
        EXPECT_FALSE(Drop->FActive);
    }
}

// CSS's curves: each ease-in is the ease-out turned half a turn, ease-in-out is symmetric, and known
// values of each curve.
TEST(Eases, FollowCssCurves) {
    for (int I = 0; I <= 100; ++I) {
        const double X = I / 100.0;
        EXPECT_NEAR(Eased(TEase::In, X), 1 - Eased(TEase::Out, 1 - X), 1e-9) << X;
        EXPECT_NEAR(Eased(TEase::InOut, X), 1 - Eased(TEase::InOut, 1 - X), 1e-9) << X;
        EXPECT_DOUBLE_EQ(Eased(TEase::Linear, X), X);
        for (const TEase Ease : {TEase::In, TEase::Out, TEase::InOut}) {
            const double Before = I > 0 ? Eased(Ease, (I - 1) / 100.0) : 0;
            EXPECT_GE(Eased(Ease, X), Before) << EaseName(Ease) << " falls at " << X;
        }
    }
    for (const TEase Ease : {TEase::Linear, TEase::In, TEase::Out, TEase::InOut}) {
        EXPECT_EQ(Eased(Ease, 0), 0);
        EXPECT_EQ(Eased(Ease, 1), 1);
    }
    EXPECT_NEAR(Eased(TEase::In, 0.5), 0.3153, 1e-4);
    EXPECT_NEAR(Eased(TEase::Out, 0.5), 0.6847, 1e-4);
    EXPECT_NEAR(Eased(TEase::InOut, 0.5), 0.5, 1e-9);
    EXPECT_NEAR(Eased(TEase::InOut, 0.25), 0.1291, 1e-4);
}

} // namespace
