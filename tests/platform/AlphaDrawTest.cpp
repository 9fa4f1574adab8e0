// The blended draw: its rounding, the cases that draw nothing, the colour key, clipping and stretching.
#include "platform/surfaces/Surfaces.h"

#include <gtest/gtest.h> // the test framework

#include <string> // row names
#include <vector> // expected rows of pixels

namespace {

// Checks TDirectDrawSurface::DrawAlpha, mostly through tables of cases: each test sets up a small
// source and target, makes one draw and reads the target back pixel by pixel. The formula table
// compares the draw with literal numbers, while the colour key, clipping and stretching tests work
// out blended pixels with Blend, a separate copy of the same formula. If the draw's rounding
// changes, Blend and the literals must change together. Each case builds its own device and
// surfaces, so the order of cases does not matter. Background has three different non-zero
// channels, so a skipped or misplaced write shows.
constexpr uint32_t Background = 0x204060;

// The blend of one channel pair, rounded down as the draw promises; the formula table pins it to numbers.
uint32_t Blend(uint32_t D, uint32_t S, int32_t Alpha) {
    uint32_t Result = 0;
    for (int Shift : {16, 8, 0}) {
        const int32_t Dc = (D >> Shift) & 0xFF, Sc = (S >> Shift) & 0xFF;
        // The shift rounds a negative product towards minus infinity, so a falling channel moves
        // at least as far as a rising one: 0xFF towards 0 at 128 gives 255 - 128 = 0x7F, and 0
        // towards 0xFF gives 0 + 127 = 0x7F. For Alpha from 0 to 255 the sum stays between Dc and
        // Sc and cannot spill into the next channel.
        Result |= static_cast<uint32_t>(Dc + (((Sc - Dc) * Alpha) >> 8)) << Shift;
    }
    return Result;
}

struct TFormulaCase {
    const char* Name;
    // D is the target's pixel before the draw, S the source's.
    uint32_t D, S;
    int32_t Alpha;
    uint32_t Expected;
    // googletest finds this by argument-dependent lookup and prints the case's name in its
    // messages instead of the struct's raw bytes.
    friend void PrintTo(const TFormulaCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BlendFormula : public testing::TestWithParam<TFormulaCase> {};

// Draws through a whole row of pixels, so that the vectorised body of the loop and its tail both count.
TEST_P(BlendFormula, EachChannelMovesByAlphaOver256RoundedDown) {
    const TFormulaCase& C = GetParam();
    // Declared before the surfaces built on it, so it is destroyed after them.
    TDirectDraw Device;
    TDirectDrawSurface Source(Device), Target(Device);
    // 19 leaves three pixels over after groups of 4, 8 or 16.
    Source.SetSize(19, 1);
    Target.SetSize(19, 1);
    Source.Fill(C.S);
    Target.Fill(C.D);
    // The transparency flag is on, so a row of the table with S = 0 would test the colour key
    // instead of the formula.
    Target.DrawAlpha({0, 0, 19, 1}, {0, 0, 19, 1}, &Source, true, C.Alpha);
    for (int32_t X = 0; X < 19; ++X) EXPECT_EQ(Target.Pixel(X, 0), C.Expected) << "at " << X;
}

// Alpha counts in 256ths, so 250 takes black towards white only to 255 * 250 >> 8 = 249 = 0xF9. At
// 1 a rising channel gains 255 >> 8 = 0, while a falling one loses 1. From 255 upwards the draw
// copies the source, which the formula alone would not quite reach.
const TFormulaCase FormulaCases[] = {
    {"HalfWayUpAndDown", 0x00FF80, 0xFF0040, 128, 0x7F7F60},
    {"AlphaOneMovesOnlyDownwards", 0xFF0000, 0x00FF01, 1, 0xFE0000},
    {"AlphaOneFromBlackStaysBlack", 0x000000, 0xFFFFFF, 1, 0x000000},
    {"Alpha250FromBlackFallsShortOfWhite", 0x000000, 0xFFFFFF, 250, 0xF9F9F9},
    {"Alpha250Downwards", 0xFFFFFF, 0x80FF01, 250, 0x82FF06},
    {"Alpha254", 0x000000, 0xFF8001, 254, 0xFD7F00},
    {"EqualPixelsStay", 0x405060, 0x405060, 100, 0x405060},
    {"WhiteOverWhite", 0xFFFFFF, 0xFFFFFF, 128, 0xFFFFFF},
    {"Alpha255Copies", 0x123456, 0xABCDEF, 255, 0xABCDEF},
    {"AlphaAbove255Copies", 0x123456, 0xABCDEF, 1000, 0xABCDEF},
};
// The case names become part of the test names, so they must be unique within a table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BlendFormula, testing::ValuesIn(FormulaCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Which surface the case takes away: the source pointer is null, or the source or target has zero
// width.
enum class ESurfaces { Both, NoSource, EmptySource, EmptyTarget };

struct TNothingCase {
    const char* Name;
    TRect Dest, Src;
    int32_t Alpha;
    ESurfaces Surfaces;
    friend void PrintTo(const TNothingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BlendDrawsNothing : public testing::TestWithParam<TNothingCase> {};

TEST_P(BlendDrawsNothing, TargetKeepsEveryPixel) {
    const TNothingCase& C = GetParam();
    TDirectDraw Device;
    TDirectDrawSurface Source(Device), Target(Device);
    Source.SetSize(C.Surfaces == ESurfaces::EmptySource ? 0 : 4, 3);
    // White differs from Background in all channels, so a single stray blend would be seen.
    Source.Fill(0xFFFFFF);
    Target.SetSize(C.Surfaces == ESurfaces::EmptyTarget ? 0 : 6, 5);
    Target.Fill(Background);
    Target.DrawAlpha(C.Dest, C.Src, C.Surfaces == ESurfaces::NoSource ? nullptr : &Source, true, C.Alpha);
    // With EmptyTarget the loops have nothing to visit, and the case only shows that the call
    // returns.
    for (int32_t Y = 0; Y < Target.Height(); ++Y)
        for (int32_t X = 0; X < Target.Width(); ++X)
            EXPECT_EQ(Target.Pixel(X, Y), Background) << "at " << X << "," << Y;
}

// Right and Bottom are exclusive: a Dest starting at 6 lies just past the target's last column, 5.
// A Src that reaches even one pixel outside the source cancels the whole draw, whereas a Dest
// partly outside the target is clipped, as ClipCases show.
const TNothingCase NothingCases[] = {
    {"AlphaZero", {0, 0, 4, 3}, {0, 0, 4, 3}, 0, ESurfaces::Both},
    {"AlphaNegative", {0, 0, 4, 3}, {0, 0, 4, 3}, -5, ESurfaces::Both},
    {"NoSource", {0, 0, 4, 3}, {0, 0, 4, 3}, 128, ESurfaces::NoSource},
    {"SourceWithoutPixels", {0, 0, 4, 3}, {0, 0, 4, 3}, 128, ESurfaces::EmptySource},
    {"TargetWithoutPixels", {0, 0, 4, 3}, {0, 0, 4, 3}, 128, ESurfaces::EmptyTarget},
    {"EmptyDest", {2, 0, 2, 3}, {0, 0, 4, 3}, 128, ESurfaces::Both},
    {"InvertedDest", {0, 3, 4, 0}, {0, 0, 4, 3}, 128, ESurfaces::Both},
    {"EmptySrc", {0, 0, 4, 3}, {0, 1, 4, 1}, 128, ESurfaces::Both},
    {"InvertedSrc", {0, 0, 4, 3}, {4, 0, 0, 3}, 128, ESurfaces::Both},
    {"SrcLeftOfSource", {0, 0, 4, 3}, {-1, 0, 3, 3}, 128, ESurfaces::Both},
    {"SrcAboveSource", {0, 0, 4, 3}, {0, -1, 4, 2}, 128, ESurfaces::Both},
    {"SrcBeyondSourceRight", {0, 0, 4, 3}, {1, 0, 5, 3}, 128, ESurfaces::Both},
    {"SrcBeyondSourceBottom", {0, 0, 4, 3}, {0, 1, 4, 4}, 255, ESurfaces::Both},
    {"DestWhollyRightOfTarget", {6, 0, 10, 3}, {0, 0, 4, 3}, 128, ESurfaces::Both},
    {"DestWhollyAboveTarget", {0, -3, 4, 0}, {0, 0, 4, 3}, 128, ESurfaces::Both},
};
INSTANTIATE_TEST_SUITE_P(Table, BlendDrawsNothing, testing::ValuesIn(NothingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TKeyCase {
    const char* Name;
    bool Transparent;
    int32_t Alpha;
    uint32_t AtKey; // what the target holds under the source's transparent pixel
    friend void PrintTo(const TKeyCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BlendColourKey : public testing::TestWithParam<TKeyCase> {};

TEST_P(BlendColourKey, ZeroIsLeftOutOnlyWithTheTransparencyFlag) {
    const TKeyCase& C = GetParam();
    TDirectDraw Device;
    TDirectDrawSurface Source(Device), Target(Device);
    Source.SetSize(2, 1);
    // Pixel 0 is not written: the test relies on SetSize leaving it at 0, the transparent value.
    Source.SetPixel(1, 0, 0xFFFFFF);
    Target.SetSize(2, 1);
    Target.Fill(0x804020);
    Target.DrawAlpha({0, 0, 2, 1}, {0, 0, 2, 1}, &Source, C.Transparent, C.Alpha);
    EXPECT_EQ(Target.Pixel(0, 0), C.AtKey);
    // The copy needs its own expectation, since Blend at 255 would take red only from 0x80 to
    // 0xFE.
    EXPECT_EQ(Target.Pixel(1, 0), C.Alpha >= 255 ? 0xFFFFFFu : Blend(0x804020, 0xFFFFFF, C.Alpha));
}

// Without the flag, 0 is blended as plain black: at 128 red goes from 0x80 to 128 - 64 = 0x40, and
// the other channels halve likewise.
const TKeyCase KeyCases[] = {
    {"SkippedWhenBlending", true, 128, 0x804020},
    {"SkippedWhenCopying", true, 255, 0x804020},
    {"BlendedWithoutTheFlag", false, 128, 0x402010},
    {"CopiedWithoutTheFlag", false, 255, 0x000000},
};
INSTANTIATE_TEST_SUITE_P(Table, BlendColourKey, testing::ValuesIn(KeyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TClipCase {
    const char* Name;
    TRect Dest;
    TRect Expected;                // the target pixels that receive a blend; all others keep Background
    int32_t SourceLeft, SourceTop; // the source pixel blended into Expected's top-left corner
    friend void PrintTo(const TClipCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BlendClipping : public testing::TestWithParam<TClipCase> {};

TEST_P(BlendClipping, BlendsTheVisiblePartAndWritesNothingElse) {
    const TClipCase& C = GetParam();
    TDirectDraw Device;
    TDirectDrawSurface Source(Device), Target(Device);
    Source.SetSize(4, 3);
    // Red varies with the column and green with the row, so a blend from the wrong source pixel
    // gives another colour. The constant blue of 0xC0 makes every blend differ from Background and
    // keeps every pixel clear of the colour key.
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 4; ++X) Source.SetPixel(X, Y, 0x400000 * (X + 1) + 0x4000 * (Y + 1) + 0xC0);
    Target.SetSize(6, 5);
    Target.Fill(Background);
    Target.DrawAlpha(C.Dest, {0, 0, 4, 3}, &Source, true, 100);
    for (int32_t Y = 0; Y < 5; ++Y)
        for (int32_t X = 0; X < 6; ++X) {
            const bool Inside =
                X >= C.Expected.Left && X < C.Expected.Right && Y >= C.Expected.Top && Y < C.Expected.Bottom;
            // Outside Expected these may fall beyond the source, so they are used only when Inside
            // holds.
            const int32_t SX = C.SourceLeft + X - C.Expected.Left, SY = C.SourceTop + Y - C.Expected.Top;
            const uint32_t Want = Inside ? Blend(Background, Source.Pixel(SX, SY), 100) : Background;
            EXPECT_EQ(Target.Pixel(X, Y), Want) << "at " << X << "," << Y;
        }
}

// Clipping Dest must move the source start by the same amount: in PartlyBeyondLeftEdge two columns
// are cut off, so target column 0 takes source column 2 and column 1 takes column 3.
const TClipCase ClipCases[] = {
    {"Inside", {1, 1, 5, 4}, {1, 1, 5, 4}, 0, 0},
    {"PartlyBeyondRightEdge", {4, 1, 8, 4}, {4, 1, 6, 4}, 0, 0},
    {"PartlyBeyondLeftEdge", {-2, 0, 2, 3}, {0, 0, 2, 3}, 2, 0},
    {"PartlyAboveTopEdge", {0, -1, 4, 2}, {0, 0, 4, 2}, 0, 1},
    {"PartlyBelowBottomEdge", {2, 3, 6, 6}, {2, 3, 6, 5}, 0, 0},
    {"CutOnEverySide", {-1, -1, 3, 2}, {0, 0, 3, 2}, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, BlendClipping, testing::ValuesIn(ClipCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The stretched source: row 0 is A B C and a transparent pixel, row 1 the same with the low bit set
// (A1 B1 C1, still transparent at the end). G is the target's own pixel where nothing lands.
constexpr uint32_t A = 0x100000, B = 0x200000, Cc = 0x300000, G = Background;
constexpr uint32_t A1 = A + 1, B1 = B + 1, C1 = Cc + 1;

struct TStretchCase {
    const char* Name;
    TRect Dest;
    int32_t Alpha;
    std::vector<uint32_t> Row;    // target row 0, left to right
    std::vector<uint32_t> Column; // target column 0, top to bottom
    friend void PrintTo(const TStretchCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BlendStretch : public testing::TestWithParam<TStretchCase> {};

// Over a 6 × 4 target each destination pixel takes the source pixel under its centre.
TEST_P(BlendStretch, AnotherSizeTakesTheNearestSourcePixel) {
    const TStretchCase& C = GetParam();
    TDirectDraw Device;
    TDirectDrawSurface Source(Device), Target(Device);
    Source.SetSize(4, 2);
    // The loop stops before column 3, which stays 0 and so transparent.
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 3; ++X) Source.SetPixel(X, Y, A * (X + 1) + Y);
    Target.SetSize(6, 4);
    Target.Fill(Background);
    Target.DrawAlpha(C.Dest, {0, 0, 4, 2}, &Source, true, C.Alpha);
    std::vector<uint32_t> Row, Column;
    for (int32_t X = 0; X < 6; ++X) Row.push_back(Target.Pixel(X, 0));
    for (int32_t Y = 0; Y < 4; ++Y) Column.push_back(Target.Pixel(0, Y));
    EXPECT_EQ(Row, C.Row);
    EXPECT_EQ(Column, C.Column);
}

// Kept above StretchCases, which copies these values when it is initialised; namespace-scope
// variables here are initialised in order of definition.
const uint32_t HalfA = Blend(G, A, 128), HalfA1 = Blend(G, A1, 128);
// Target pixel X takes source column (X - Left + 0.5) * 4 / width, rounded down. Enlarged to 6,
// column 1 lands exactly on 1.0 and takes B. In the clipped case the width stays 8, not the
// visible 5, so column 0 gives 3.5 * 4 / 8 = 1.75, again B, and its row gives 2.5 * 2 / 4 = 1.25,
// hence B1.
const TStretchCase StretchCases[] = {
    {"Enlarged", {0, 0, 6, 4}, 255, {A, B, B, Cc, G, G}, {A, A, A1, A1}},
    {"Reduced", {0, 0, 2, 1}, 255, {B1, G, G, G, G, G}, {B1, G, G, G}},
    {"EnlargedAndBlended",
     {0, 0, 6, 4},
     128,
     {HalfA, Blend(G, B, 128), Blend(G, B, 128), Blend(G, Cc, 128), G, G},
     {HalfA, HalfA, HalfA1, HalfA1}},
    {"ClippedAtTheScaleOfTheWholeDest", {-3, -2, 5, 2}, 255, {B1, C1, C1, G, G, G}, {B1, B1, G, G}},
};
INSTANTIATE_TEST_SUITE_P(Table, BlendStretch, testing::ValuesIn(StretchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A row wider than the piece sampled at a time: three source pixels over 600, 200 each.
TEST(BlendStretchWide, PiecesOfARowJoinWithoutASeam) {
    TDirectDraw Device;
    TDirectDrawSurface Source(Device), Target(Device);
    Source.SetSize(3, 1);
    for (int32_t X = 0; X < 3; ++X) Source.SetPixel(X, 0, A * (X + 1));
    Target.SetSize(600, 1);
    Target.DrawAlpha({0, 0, 600, 1}, {0, 0, 3, 1}, &Source, true, 255);
    // The colour changes exactly at 200 and 400. No expected value is 0, and the first wrong pixel
    // ends the test instead of reporting hundreds.
    for (int32_t X = 0; X < 600; ++X) ASSERT_EQ(Target.Pixel(X, 0), A * (X / 200 + 1)) << "at " << X;
}

} // namespace
