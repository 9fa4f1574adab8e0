// The drop-in and the rise-in: timing of the walk, and where each letter shows on the target.
#include "effects/KelvraUnit.h" // the engine under test

#include "support/TestSupport.h" // the effect fixture and the glyph strip's pixels

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::clamp for the rows of a letter that lie on the target
#include <cstdint>   // the far-off targets
#include <string>    // the texts of the table
#include <vector>    // the frames of the table

namespace {

constexpr uint8_t DropIn = 6, RiseIn = 7;

struct TMoveTimingCase {
    const char* Name;
    uint8_t Code;
    std::string Text;
    int32_t Y, LetterHeight, AreaHeight;
    std::vector<int32_t> Rests; // the frame in which each letter that is not a space comes to rest
    int32_t Ends;               // the frame in which the effect finishes
    friend void PrintTo(const TMoveTimingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class MoveTiming : public testing::TestWithParam<TMoveTimingCase> {};

TEST_P(MoveTiming, EachLetterTravelsInTurnAndTheLineEndsOnTime) {
    const TMoveTimingCase& C = GetParam();
    TEffectFixture F(2, C.LetterHeight, C.AreaHeight);
    auto Effect = F.Make(C.Code, C.Text, 0, C.Y);
    std::vector<int32_t> Rests;
    int32_t Ends = 0;
    for (int32_t Frame = 1; Frame <= 1000 && !Ends; ++Frame) {
        std::vector<TLetterData> Before = Effect->FLetters;
        Effect->Draw(F.Target);
        for (size_t K = 0; K < C.Text.size(); ++K)
            if (C.Text[K] != ' ' && Before[K].Value != C.Y && Effect->FLetters[K].Value == C.Y)
                Rests.push_back(Frame);
        if (!Effect->FActive) Ends = Frame;
    }
    EXPECT_EQ(Rests, C.Rests);
    EXPECT_EQ(Ends, C.Ends);
}

// Drop-in with LetterHeight 16 and FY 10: s = 26, 30 frames per letter. Rise-in with LetterHeight 16,
// AreaHeight 100 and FY 30: s = 86, 90 frames per letter.
const TMoveTimingCase MoveTimingCases[] = {
    {"DropInOneLetter", DropIn, "a", 10, 16, 100, {30}, 31},
    {"DropInTwoLetters", DropIn, "ab", 10, 16, 100, {30, 60}, 61},
    {"DropInInnerSpaceCostsNoFrame", DropIn, "a b", 10, 16, 100, {30, 60}, 61},
    {"DropInTrailingSpaceAddsAFrame", DropIn, "ab ", 10, 16, 100, {30, 60}, 62},
    {"DropInTrailingSpacesAddOneFrame", DropIn, "ab   ", 10, 16, 100, {30, 60}, 62},
    {"DropInLeadingSpaceCostsNoFrame", DropIn, " a", 10, 16, 100, {30}, 31},
    {"DropInWithoutTravel", DropIn, "ab", -16, 16, 100, {}, 1},
    {"DropInSpacesOnly", DropIn, "   ", 10, 16, 100, {}, 2},
    {"DropInOneStep", DropIn, "a", -15, 16, 100, {5}, 6},
    {"RiseInOneLetter", RiseIn, "a", 30, 16, 100, {90}, 91},
    {"RiseInTwoLetters", RiseIn, "ab", 30, 16, 100, {90, 180}, 181},
    {"RiseInInnerSpaceCostsNoFrame", RiseIn, "a b", 30, 16, 100, {90, 180}, 181},
    {"RiseInTrailingSpacesAddOneFrame", RiseIn, "ab  ", 30, 16, 100, {90, 180}, 182},
    {"RiseInWithoutTravel", RiseIn, "ab", 116, 16, 100, {}, 1},
    {"RiseInSpacesOnly", RiseIn, "  ", 30, 16, 100, {}, 2},
    {"EmptyTextEndsAtOnce", DropIn, "", 10, 16, 100, {}, 1},
    // A target behind the start would be moved away from for ever: such a line starts at rest there, as
    // one without travel does.
    {"DropInTargetAboveItsStart", DropIn, "ab", -10, 4, 100, {}, 1},
    {"DropInTargetFarAboveItsStart", DropIn, "ab", INT32_MIN, 16, 100, {}, 1},
    {"RiseInTargetBelowItsStart", RiseIn, "ab", 117, 16, 100, {}, 1},
    {"RiseInTargetFarBelowItsStart", RiseIn, "ab", INT32_MAX, 16, 100, {}, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, MoveTiming, testing::ValuesIn(MoveTimingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A strip of 2 × 4 cells in an area 20 rows high.
constexpr int32_t CellWidth = 2, CellHeight = 4, Area = 20;

struct TEntryCase {
    const char* Name;
    uint8_t Code;
    int32_t FirstShown;          // the frame in which the letter first shows
    int32_t TargetRow, GlyphRow; // the one row it shows then, and the glyph row seen there
    friend void PrintTo(const TEntryCase& C, std::ostream* Out) { *Out << C.Name; }
};

class MoveEntry : public testing::TestWithParam<TEntryCase> {};

TEST_P(MoveEntry, TheLetterComesIntoViewOneRowAtTheEdgeOfTheArea) {
    const TEntryCase& C = GetParam();
    TEffectFixture F(CellWidth, CellHeight, Area);
    auto Effect = F.Make(C.Code, "a", 6, 8);
    for (int32_t Frame = 1; Frame < C.FirstShown; ++Frame) {
        Effect->Draw(F.Target);
        ASSERT_EQ(LitPixels(F.Target), 0) << "frame " << Frame;
    }
    Effect->Draw(F.Target);
    EXPECT_EQ(LitPixels(F.Target), CellWidth);
    EXPECT_EQ(F.Target.Pixel(6, C.TargetRow), GlyphPixel('a', C.GlyphRow, 0));
    EXPECT_EQ(F.Target.Pixel(7, C.TargetRow), GlyphPixel('a', C.GlyphRow, 1));
}

const TEntryCase EntryCases[] = {
    // The drop-in's bottom row lies just above the area at the start: its first step shows it.
    {"DropInShowsItsBottomRowOnItsFirstStep", DropIn, 5, 0, CellHeight - 1},
    // The rise-in starts a whole letter below the area: its top row shows on step LetterHeight + 1.
    {"RiseInShowsItsTopRowOnStepLetterHeightPlusOne", RiseIn, 4 + CellHeight + 1, Area - 1, 0},
};
INSTANTIATE_TEST_SUITE_P(Table, MoveEntry, testing::ValuesIn(EntryCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The rows of a letter with top edge Top that lie on the target.
int32_t VisibleRows(int32_t Top) { return std::clamp(Top + CellHeight, 0, Area) - std::clamp(Top, 0, Area); }

class MoveFrames : public testing::TestWithParam<uint8_t> {};

TEST_P(MoveFrames, OneLetterMovesWhileThoseLeftOfItRestAtTheLine) {
    const std::string Text = "ab cd";
    const int32_t X = 4, Y = 7;
    TEffectFixture F(CellWidth, CellHeight, Area);
    auto Effect = F.Make(GetParam(), Text, X, Y);
    const int32_t Start = Effect->FLetters[0].Value;
    for (int32_t Frame = 1; Effect->FActive; ++Frame) {
        ASSERT_LE(Frame, 200) << "the effect never ends";
        F.Target.Fill(0);
        Effect->Draw(F.Target);
        size_t Moving = 0; // the first letter not at rest: every letter after it is still at the start
        while (Moving < Text.size() && Effect->FLetters[Moving].Value == Y)
            ++Moving;
        int32_t Lit = 0;
        for (size_t K = 0; K < Text.size(); ++K) {
            const int32_t Top = Effect->FLetters[K].Value;
            if (K > Moving) {
                EXPECT_EQ(Top, Start) << "frame " << Frame << ", letter " << K;
            }
            if (Text[K] == ' ') continue;
            Lit += CellWidth * VisibleRows(Top);
            if (K < Moving) {
                const int32_t Left = X + static_cast<int32_t>(K) * CellWidth;
                EXPECT_EQ(F.Target.Pixel(Left, Y), GlyphPixel(Text[K], 0, 0)) << "frame " << Frame;
                EXPECT_EQ(F.Target.Pixel(Left + 1, Y + 3), GlyphPixel(Text[K], 3, 1)) << "frame " << Frame;
            }
        }
        EXPECT_EQ(LitPixels(F.Target), Lit) << "frame " << Frame << ": every letter drawn at its top edge";
    }
    EXPECT_EQ(LitPixels(F.Target), 4 * CellWidth * CellHeight) << "the last frame shows the line at rest";
}

INSTANTIATE_TEST_SUITE_P(Codes, MoveFrames, testing::Values(DropIn, RiseIn),
                         [](const auto& Info) { return Info.param == DropIn ? "DropIn" : "RiseIn"; });

} // namespace
