// The effect object's set-up and the typewriter's timing.
#include "effects/KelvraUnit.h"

#include "support/TestSupport.h" // the effect fixture

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::replace in the cases' names

namespace {

// One row of the typewriter's timing table. Frames count from 1, the first Draw being frame 1.
struct TTimingCase {
    const char* Name;
    std::string Text;
    std::vector<int32_t> Shown; // the frame in which each letter that is not a space appears
    int32_t Ends;               // the frame in which the effect finishes
    friend void PrintTo(const TTimingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class TypewriterTiming : public testing::TestWithParam<TTimingCase> {};

// A letter's appearance is found by comparing its Value before and after each Draw: the frame that
// turns it from 0 to 1 is recorded.
TEST_P(TypewriterTiming, LettersAppearEveryFiveFramesAndTheLineEndsOnTime) {
    const TTimingCase& C = GetParam();
    TEffectFixture F(2, 2);
    auto Effect = F.Make(1, C.Text);
    std::vector<int32_t> Shown;
    int32_t Ends = 0;
    // An effect still running after 200 frames leaves Ends at 0, which matches no row, so the test
    // fails instead of hanging.
    for (int32_t Frame = 1; Frame <= 200 && !Ends; ++Frame) {
        std::vector<int32_t> Before;
        for (const TLetterData& L : Effect->FLetters) Before.push_back(L.Value);
        Effect->Draw(F.Target);
        for (size_t K = 0; K < C.Text.size(); ++K)
            if (C.Text[K] != ' ' && Before[K] == 0 && Effect->FLetters[K].Value == 1) Shown.push_back(Frame);
        if (!Effect->FActive) Ends = Frame;
    }
    EXPECT_EQ(Shown, C.Shown);
    EXPECT_EQ(Ends, C.Ends);
}

// Each letter waits five frames, and a space before or between letters adds none: "a b" shows its
// letters in frames 5 and 10 and ends in 10. Trailing spaces add one frame together, so one space
// or three after "ab" both end in 10 + 1 = 11.
const TTimingCase TimingCases[] = {
    {"ThreeLetters", "abc", {5, 10, 15}, 15},
    {"LetterSpaceLetter", "a b", {5, 10}, 10},
    {"SpaceLetter", " a", {5}, 5},
    {"TwoLettersThenASpace", "ab ", {5, 10}, 11},
    {"TwoLettersThenThreeSpaces", "ab   ", {5, 10}, 11},
    {"ASingleSpace", " ", {}, 1},
    {"TabIsALetter", "a\tb", {5, 10, 15}, 15},
};
INSTANTIATE_TEST_SUITE_P(Table, TypewriterTiming, testing::ValuesIn(TimingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Typewriter, DrawsEachShownLetterFromItsOwnCellAndEndsDrawnInFull) {
    TEffectFixture F(4, 3);
    auto Effect = F.Make(1, "A B", 10, 20);
    // The target is not cleared between frames, so the pixel counts below cover everything drawn
    // so far.
    for (int32_t Frame = 1; Frame <= 4; ++Frame) Effect->Draw(F.Target);
    EXPECT_EQ(LitPixels(F.Target), 0) << "nothing shows while the first letter waits";
    Effect->Draw(F.Target);
    EXPECT_EQ(LitPixels(F.Target), 12);
    EXPECT_EQ(F.Target.Pixel(10, 20), GlyphPixel('A', 0, 0));
    // Three right and two down from (10, 20) is the last pixel of the 4 × 3 cell. GlyphPixel takes
    // the row before the column, the reverse of Pixel.
    EXPECT_EQ(F.Target.Pixel(13, 22), GlyphPixel('A', 2, 3));
    EXPECT_EQ(TEffectFixture::FramesUntilEnd(*Effect, F.Target), 5);
    // The space keeps its cell, so the letter at index 2 starts at 10 + 2 × 4 = 18.
    EXPECT_EQ(F.Target.Pixel(18, 20), GlyphPixel('B', 0, 0)) << "the last frame draws the last letter";
    EXPECT_EQ(LitPixels(F.Target), 24) << "the space leaves a gap";
}

TEST(EffectSetUp, PrepareCopiesGlyphsAndLeavesOtherBytesBlank) {
    TEffectFixture F(2, 2);
    // Codes 33 and 254 have glyphs, 31 and 255 have none. Four cells of 2 pixels make the width 8,
    // with the blank cells at columns 2-3 and 6-7.
    auto Effect = F.Make(1, std::string("!\x1F\xFE\xFF", 4));
    const TDirectDrawSurface& S = *Effect->FSurface;
    ASSERT_EQ(S.Width(), 8);
    ASSERT_EQ(S.Height(), 2);
    EXPECT_EQ(S.Pixel(1, 1), GlyphPixel(33, 1, 1));
    EXPECT_EQ(S.Pixel(5, 0), GlyphPixel(254, 0, 1));
    for (int32_t X : {2, 3, 6, 7}) EXPECT_EQ(S.Pixel(X, 0), 0u) << "column " << X;
    for (const TLetterData& L : Effect->FLetters) {
        EXPECT_EQ(L.Delay, 5);
        // The combined value is 0 only if all four fields are 0.
        EXPECT_EQ(L.Counter | L.Value | L.Target | L.Delta, 0);
    }
    EXPECT_TRUE(Effect->FActive);
}

struct TStartCase {
    const char* Name;
    uint8_t Code;
    int32_t Y;
    int32_t Value, Target, Delta;
    friend void PrintTo(const TStartCase& C, std::ostream* Out) { *Out << C.Name; }
};

class EffectStart : public testing::TestWithParam<TStartCase> {};

TEST_P(EffectStart, SetEffectGivesEveryLetterItsStartState) {
    const TStartCase& C = GetParam();
    // The cell height 16 and area height 100 fix the start positions in the table: a drop starts
    // at -16, a rise at 100 + 16 = 116. A Y of -17 or 117 lies just beyond those starts, where
    // steps of +1 or -1 would lead away from it.
    TEffectFixture F(2, 16, 100);
    TKelvraPrint Effect(&F.DXDraw.FDevice, F.Lines->Context());
    Effect.SetY(C.Y);
    Effect.SetText("a b");
    Effect.Prepare(F.Font);
    Effect.SetEffect(C.Code);
    EXPECT_EQ(Effect.FEffect, C.Code);
    for (const TLetterData& L : Effect.FLetters) {
        EXPECT_EQ(L.Value, C.Value);
        EXPECT_EQ(L.Target, C.Target);
        EXPECT_EQ(L.Delta, C.Delta);
    }
}

const TStartCase StartCases[] = {
    {"Typewriter", 1, 30, 0, 0, 0},
    {"DropIn", 6, 30, -16, 30, +1},
    {"RiseIn", 7, 30, 116, 30, -1},
    // A move whose target lies behind its start starts at rest at the target.
    {"DropInTargetAboveItsStart", 6, -17, -17, -17, +1},
    {"RiseInTargetBelowItsStart", 7, 117, 117, 117, -1},
    {"Unassigned", 3, 30, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Codes, EffectStart, testing::ValuesIn(StartCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EffectSetUp, AnUnassignedCodeInstallsNoStepRoutine) {
    TEffectFixture F(2, 2);
    TKelvraPrint Effect(&F.DXDraw.FDevice, F.Lines->Context());
    Effect.SetText("a");
    Effect.Prepare(F.Font);
    Effect.SetEffect(3);
    EXPECT_EQ(Effect.FStep, nullptr);
    Effect.SetEffect(1);
    // Code 1 went in first so that there is a routine to keep; on a fresh effect a null FStep
    // could not tell keeping from clearing.
    Effect.SetEffect(13);
    EXPECT_EQ(Effect.FStep, &StepPrint) << "a code without a row keeps the routine it had";
}

TEST(EffectSetUp, DrawSimpleDrawsTheWholeLineBeforeAnyStep) {
    TEffectFixture F(2, 2);
    auto Effect = F.Make(1, "ab", 4, 6);
    Effect->DrawSimple(F.Target);
    EXPECT_EQ(LitPixels(F.Target), 8);
    EXPECT_EQ(F.Target.Pixel(6, 7), GlyphPixel('b', 1, 0));
}

// Every kind's last frame against its row of the table: the whole line, as DrawSimple draws it, for a
// kind that ends shown, and nothing for one that ends gone (DrawSimple then draws nothing either).
class EveryKind : public testing::TestWithParam<TEffectKind> {};

// Compares the effect's last frame with DrawSimple's picture on a second surface of the same size.
TEST_P(EveryKind, EndsShownOrGoneAsItsRowSays) {
    const TEffectKind& Kind = GetParam();
    TEffectFixture F(3, 4);
    auto Effect = F.Make(Kind.Code, "ab c", 10, 20);
    int32_t Frames = 0;
    while (Effect->FActive && ++Frames <= 10000) {
        // Clearing before every Draw leaves only the last frame's pixels for the comparison.
        F.Target.Fill(0);
        Effect->Draw(F.Target);
    }
    ASSERT_FALSE(Effect->FActive) << "never ended";
    TDirectDrawSurface Simple(F.DXDraw.FDevice);
    Simple.SetSize(F.Target.Width(), F.Target.Height());
    Effect->DrawSimple(Simple);
    // Three letters of 3 × 4 pixels make 36; the space lights none. This count also keeps two
    // wrongly blank pictures from passing as equal.
    EXPECT_EQ(LitPixels(Simple), Kind.EndsVisible ? 3 * 3 * 4 : 0);
    for (int32_t Y = 0; Y < F.Target.Height(); ++Y)
        for (int32_t X = 0; X < F.Target.Width(); ++X)
            ASSERT_EQ(F.Target.Pixel(X, Y), Simple.Pixel(X, Y)) << "last frame at " << X << "," << Y;
}

// The cases come from the engine's own table, so a kind added there is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind,
                         testing::ValuesIn(AllEffectKinds().begin(), AllEffectKinds().end()),
                         [](const auto& Info) {
                             std::string Name = Info.param.Name;
                             // GoogleTest allows no spaces in a parameterized test's name.
                             std::replace(Name.begin(), Name.end(), ' ', '_');
                             return Name;
                         });

TEST(EffectSetUp, WithoutADeviceTheConstructorRaisesTheEngineError) {
    try {
        TKelvraPrint Effect(nullptr, TKelvraContext{});
        FAIL() << "no effect without a device";
    } catch (const TKelvraExc& Error) {
        EXPECT_STREQ(Error.what(), "Error! Cannot create DirectDrawSurface.");
    }
}

TEST(EffectSetUp, ZeroLetterWidthDrawsNothingButKeepsTheTiming) {
    TScratchDir Scratch;
    // The font must exist before TKelvraLines is built, since its context is read for the letter
    // width straight away. At 221 pixels the strip is one short of a column for each of the 222
    // codes from 33 to 254, so the width comes to 0.
    WriteFile("Font.bmp", MakeBmp(221, 8, [](int32_t, int32_t) { return 0xFFFFFFu; }));
    THeadlessDXDraw DXDraw(TestAreaHeight);
    TKelvraLines Lines(DXDraw);
    ASSERT_EQ(Lines.Context().LetterWidth, 0);
    TDirectDrawSurface Target(DXDraw.FDevice);
    Target.SetSize(50, 50);
    Lines.Add(0, 0, "ab", 1, 0);
    EXPECT_FALSE(Lines.FList[0]->FSurface->HasPixels());
    // Two letters at five frames each end the effect in frame 10, after which Update has dropped
    // it from the list.
    for (int32_t Frame = 1; Frame <= 10; ++Frame) Lines.Update(Target);
    EXPECT_EQ(Lines.FCount, 0) << "finished in frame 10";
    EXPECT_EQ(LitPixels(Target), 0);
}

} // namespace
