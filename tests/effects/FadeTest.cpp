// The fade-in and fade-out: their timing and the strength each letter is drawn at.
#include "effects/KelvraUnit.h"

#include "support/TestSupport.h" // the effect fixture and the glyph strip's pixels

#include <gtest/gtest.h> // the test framework

#include <string> // texts and row names
#include <vector> // per-letter expectations

namespace {

constexpr uint8_t FadeIn = 2, FadeOut = 11;
constexpr int32_t CellWidth = 4, CellHeight = 3;

// Runs frames First to Last the way the frame loop does: the target is cleared before each.
void RunFrames(TKelvra& Effect, TDirectDrawSurface& Target, int32_t First, int32_t Last) {
    for (int32_t Frame = First; Frame <= Last; ++Frame) {
        Target.Fill(0);
        Effect.Draw(Target);
    }
}

// One channel of glyph pixel S blended at Alpha over black, rounded down.
uint32_t OverBlack(uint32_t S, int32_t Alpha) {
    uint32_t Result = 0;
    for (int Shift : {16, 8, 0})
        Result |= (((S >> Shift) & 0xFF) * static_cast<uint32_t>(Alpha) >> 8) << Shift;
    return Result;
}

// How a letter shows in a frame: not at all, blended with an alpha, or at full strength.
constexpr int32_t Hidden = 0, Full = 256;

// Every pixel of the black target, given how each letter of Text at (X, Y) shows.
void ExpectLine(const TDirectDrawSurface& Target, const std::string& Text, int32_t X, int32_t Y,
                const std::vector<int32_t>& Shows) {
    for (int32_t TY = 0; TY < Target.Height(); ++TY)
        for (int32_t TX = 0; TX < Target.Width(); ++TX) {
            uint32_t Want = 0;
            const int32_t Letter = (TX - X) / CellWidth, Row = TY - Y, Column = (TX - X) % CellWidth;
            if (TX >= X && Letter < static_cast<int32_t>(Text.size()) && Row >= 0 && Row < CellHeight &&
                Shows[Letter] != Hidden) {
                const uint32_t Glyph = GlyphPixel(static_cast<unsigned char>(Text[Letter]), Row, Column);
                Want = Shows[Letter] == Full ? Glyph : OverBlack(Glyph, Shows[Letter]);
            }
            ASSERT_EQ(Target.Pixel(TX, TY), Want) << "at " << TX << "," << TY;
        }
}

struct TTimingCase {
    const char* Name;
    std::string Text;
    std::vector<int32_t> Done; // the frame in which each letter that is not a space reaches 250
    int32_t Ends;              // the frame in which the effect finishes
    friend void PrintTo(const TTimingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class FadeTiming : public testing::TestWithParam<TTimingCase> {};

TEST_P(FadeTiming, EachLetterTakes29FramesAndTheLineEndsOneFrameLater) {
    const TTimingCase& C = GetParam();
    for (uint8_t Code : {FadeIn, FadeOut}) {
        SCOPED_TRACE(Code == FadeIn ? "fade-in" : "fade-out");
        TEffectFixture F(CellWidth, CellHeight);
        auto Effect = F.Make(Code, C.Text);
        std::vector<int32_t> Done;
        int32_t Ends = 0;
        for (int32_t Frame = 1; Frame <= 400 && !Ends; ++Frame) {
            std::vector<int32_t> Before;
            for (const TLetterData& L : Effect->FLetters) Before.push_back(L.Value);
            Effect->Draw(F.Target);
            for (size_t K = 0; K < C.Text.size(); ++K)
                if (C.Text[K] != ' ' && Before[K] < 250 && Effect->FLetters[K].Value == 250)
                    Done.push_back(Frame);
            if (!Effect->FActive) Ends = Frame;
        }
        EXPECT_EQ(Done, C.Done);
        EXPECT_EQ(Ends, C.Ends);
    }
}

const TTimingCase TimingCases[] = {
    {"OneLetter", "a", {29}, 30},
    {"TwoLetters", "ab", {29, 58}, 59},
    {"InnerSpaceCostsNoFrame", "a b", {29, 58}, 59},
    {"LeadingSpaceCostsNoFrame", " a", {29}, 30},
    {"OneTrailingSpaceAddsAFrame", "ab ", {29, 58}, 60},
    {"ThreeTrailingSpacesAddOneFrame", "ab   ", {29, 58}, 60},
    {"ASingleSpace", " ", {}, 2},
    {"SpacesOnly", "   ", {}, 2},
};
INSTANTIATE_TEST_SUITE_P(Table, FadeTiming, testing::ValuesIn(TimingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TStrengthCase {
    const char* Name;
    uint8_t Code;
    int32_t Frame;
    std::vector<int32_t> Shows; // how "ab" shows in that frame, letter by letter
    friend void PrintTo(const TStrengthCase& C, std::ostream* Out) { *Out << C.Name; }
};

class FadeStrength : public testing::TestWithParam<TStrengthCase> {};

TEST_P(FadeStrength, EachLetterIsDrawnAtTheAlphaOfItsFadeLevel) {
    const TStrengthCase& C = GetParam();
    TEffectFixture F(CellWidth, CellHeight);
    TDirectDrawSurface Target(F.DXDraw.FDevice);
    Target.SetSize(12, 6);
    auto Effect = F.Make(C.Code, "ab", 1, 2);
    RunFrames(*Effect, Target, 1, C.Frame);
    ExpectLine(Target, "ab", 1, 2, C.Shows);
}

const TStrengthCase StrengthCases[] = {
    {"InWhileTheFirstLetterWaits", FadeIn, 4, {Hidden, Hidden}},
    {"InFirstStep", FadeIn, 5, {10, Hidden}},
    {"InLastBlend", FadeIn, 28, {240, Hidden}},
    {"InFirstLetterDone", FadeIn, 29, {Full, Hidden}},
    {"InSecondLetterFirstStep", FadeIn, 34, {Full, 10}},
    {"InEndFrameShowsTheWholeLine", FadeIn, 59, {Full, Full}},
    {"OutFirstFrameIsAlpha250NotFullStrength", FadeOut, 1, {250, 250}},
    {"OutFirstStep", FadeOut, 5, {240, 250}},
    {"OutFirstLetterGone", FadeOut, 29, {Hidden, 250}},
    {"OutSecondLetterFirstStep", FadeOut, 34, {Hidden, 240}},
    {"OutLastBlend", FadeOut, 57, {Hidden, 10}},
    {"OutEndFrameDrawsNothing", FadeOut, 59, {Hidden, Hidden}},
};
INSTANTIATE_TEST_SUITE_P(Table, FadeStrength, testing::ValuesIn(StrengthCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The same rows as FadeStrength: a kind, a frame and how each letter of "ab" shows in it.
using TEdgeCase = TStrengthCase;

class FadeAtTheRightEdge : public testing::TestWithParam<TEdgeCase> {};

// "ab" at x 9 on a target 12 wide: three columns of 'a' lie on it, 'b' lies wholly beyond it. The whole
// target is checked, so a write past the end of a row would show in the next row's first pixels.
TEST_P(FadeAtTheRightEdge, TheLetterIsCutAtTheEdge) {
    const TEdgeCase& C = GetParam();
    TEffectFixture F(CellWidth, CellHeight);
    TDirectDrawSurface Target(F.DXDraw.FDevice);
    Target.SetSize(12, 6);
    auto Effect = F.Make(C.Code, "ab", 9, 1);
    RunFrames(*Effect, Target, 1, C.Frame);
    ExpectLine(Target, "ab", 9, 1, C.Shows);
    EXPECT_GT(LitPixels(Target), 0) << "the visible part is drawn";
}

const TEdgeCase EdgeCases[] = {
    {"FadeInBlending", FadeIn, 20, {160, Hidden}},
    {"FadeInDone", FadeIn, 40, {Full, Hidden}},
    {"FadeOutBlending", FadeOut, 1, {250, 250}},
};
INSTANTIATE_TEST_SUITE_P(Table, FadeAtTheRightEdge, testing::ValuesIn(EdgeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
