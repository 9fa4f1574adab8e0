// The scaled draw: nearest sampling, colour key, clipping at the scale of the whole destination.
#include "platform/surfaces/Surfaces.h"

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::max over the sizes of a case
#include <climits>   // INT32_MIN and INT32_MAX for far-off rectangles
#include <vector>    // the sampled rows and columns of a case

namespace {

// Each test draws from a small source whose pixels tell their own position into a target filled
// with one background colour, then compares the target pixel by pixel. The table of StretchCases
// states by hand which source column and row each drawn pixel must sample. The placement cases
// need no such lists: they hold the scaled draw against the point draw at equal size, or against
// the same draw on a target large enough to cut nothing. Single tests cover the flag, surfaces
// without a size and very long lines. No state passes from one test to another.
constexpr uint32_t Background = 0xABCDEF;

// An 8 × 6 source whose pixel (x, y) is 0x100 * (y + 1) + x + 1, with the colour key 0 at (1, 1).
TDirectDrawSurface MakeSource(TDirectDraw& Device) {
    TDirectDrawSurface Source(Device);
    Source.SetSize(8, 6);
    for (int32_t Y = 0; Y < 6; ++Y)
        for (int32_t X = 0; X < 8; ++X) Source.SetPixel(X, Y, 0x100 * (Y + 1) + X + 1);
    // Every other pixel is nonzero and unique, such as 0x304 at (3, 2), so a wrong column or row
    // shows as a wrong value. This one is the single hole of the colour key.
    Source.SetPixel(1, 1, 0);
    return Source;
}

TDirectDrawSurface MakeTarget(TDirectDraw& Device, int32_t Width, int32_t Height) {
    TDirectDrawSurface Target(Device);
    Target.SetSize(Width, Height);
    // The background must be neither 0 nor a value of the source, or an untouched pixel could not
    // be told from a drawn one.
    Target.Fill(Background);
    return Target;
}

// Drawn, Columns and Rows are relative to the clipped picture: Columns[0] belongs to the target
// column Drawn.Left, not to Dest.Left. One list per axis is enough because the column sampled does
// not depend on the row.
struct TStretchCase {
    const char* Name;
    TRect Dest, Src;
    // The target pixels that receive source pixels; every other pixel keeps the background.
    TRect Drawn;
    // The source column sampled by each column of Drawn, and the source row by each of its rows.
    std::vector<int32_t> Columns, Rows;
    // Last and true by default, so that only a row drawing from a null source has to spell it out.
    bool WithSource = true;
    friend void PrintTo(const TStretchCase& C, std::ostream* Out) { *Out << C.Name; }
};

class StretchDraw : public testing::TestWithParam<TStretchCase> {};

TEST_P(StretchDraw, DrawsExactlyTheSampledPixels) {
    const TStretchCase& C = GetParam();
    // The loop below indexes both lists by the offset within Drawn, so a row of the table with
    // lists of the wrong length must stop here rather than read past their end.
    ASSERT_EQ(C.Columns.size(), size_t(std::max(C.Drawn.Width(), 0)));
    ASSERT_EQ(C.Rows.size(), size_t(std::max(C.Drawn.Height(), 0)));
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target = MakeTarget(Device, 10, 8);
    Target.StretchDraw(C.Dest, C.Src, C.WithSource ? &Source : nullptr, true);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 10; ++X) {
            uint32_t Want = Background;
            if (X >= C.Drawn.Left && X < C.Drawn.Right && Y >= C.Drawn.Top && Y < C.Drawn.Bottom) {
                const uint32_t S = Source.Pixel(C.Columns[X - C.Drawn.Left], C.Rows[Y - C.Drawn.Top]);
                // Where the sampled pixel is the key, the background has to show through, since
                // the draw is transparent.
                Want = S ? S : Background;
            }
            EXPECT_EQ(Target.Pixel(X, Y), Want) << "at " << X << "," << Y;
        }
}

// A destination pixel U of W samples the source at its centre, column (2U + 1) * SrcWidth / (2W)
// rounded down. Halving 8 columns to 4 thus gives 1, 3, 5, 7. For a destination starting at -3 and
// 8 wide over 4 source columns, the first visible pixel is U = 3, and 7 * 4 / 16 gives column 1:
// clipping must not restart the count at 0.
const TStretchCase StretchCases[] = {
    {"NoSource", {0, 0, 4, 3}, {0, 0, 4, 3}, {}, {}, {}, false},
    {"EmptyDestination", {2, 2, 2, 5}, {0, 0, 4, 3}, {}, {}, {}},
    {"InvertedDestination", {5, 4, 1, 1}, {0, 0, 4, 3}, {}, {}, {}},
    {"EmptySource", {0, 0, 4, 3}, {1, 1, 1, 3}, {}, {}, {}},
    {"InvertedSource", {0, 0, 4, 3}, {3, 2, 1, 0}, {}, {}, {}},
    {"SameSize", {1, 2, 5, 5}, {2, 1, 6, 4}, {1, 2, 5, 5}, {2, 3, 4, 5}, {1, 2, 3}},
    {"EnlargeTwice", {0, 0, 8, 6}, {0, 0, 4, 3}, {0, 0, 8, 6}, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1, 2, 2}},
    {"ReduceByHalfSamplesCentres", {1, 1, 5, 4}, {0, 0, 8, 6}, {1, 1, 5, 4}, {1, 3, 5, 7}, {1, 3, 5}},
    {"ThreeColumnsOverSeven", {0, 0, 7, 1}, {0, 2, 3, 3}, {0, 0, 7, 1}, {0, 0, 1, 1, 1, 2, 2}, {2}},
    {"SevenColumnsIntoThree", {0, 0, 3, 1}, {0, 2, 7, 3}, {0, 0, 3, 1}, {1, 3, 5}, {2}},
    {"EnlargedCutAtTopAndLeftKeepsItsScale", {-3, -2, 5, 4}, {0, 0, 4, 3}, {0, 0, 5, 4}, {1, 2, 2, 3, 3},
     {1, 1, 2, 2}},
    {"EnlargedCutAtRightAndBottom", {6, 5, 14, 11}, {0, 0, 4, 3}, {6, 5, 10, 8}, {0, 0, 1, 1}, {0, 0, 1}},
    {"WhollyLeftOfTarget", {-8, 0, 0, 6}, {0, 0, 4, 3}, {}, {}, {}},
    {"WhollyBelowTarget", {0, 8, 8, 14}, {0, 0, 4, 3}, {}, {}, {}},
    {"SourcePartlyLeftOfSourceSurface", {0, 0, 8, 2}, {-2, 0, 2, 1}, {4, 0, 8, 2}, {0, 0, 1, 1}, {0, 0}},
    {"SourcePartlyRightOfSourceSurface", {0, 0, 8, 2}, {6, 0, 10, 1}, {0, 0, 4, 2}, {6, 6, 7, 7}, {0, 0}},
    {"SourcePartlyAboveSourceSurface", {0, 0, 2, 6}, {0, -1, 2, 2}, {0, 2, 2, 6}, {0, 1}, {0, 0, 1, 1}},
    {"SourceWhollyOffSourceSurface", {0, 0, 4, 3}, {8, 0, 12, 3}, {}, {}, {}},
    {"FarOffDestinationEdgesDoNotOverflow", {INT32_MIN, 0, INT32_MAX, 1}, {0, 2, 4, 3}, {0, 0, 10, 1},
     {2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {2}},
    {"FarOffSourceEdgesReadNothingOutside", {0, 0, 10, 1}, {INT32_MIN, 0, INT32_MAX, 1}, {}, {}, {}},
};
// The test framework builds test names from these, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Properties, StretchDraw, testing::ValuesIn(StretchCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Only the position and the source are given; each test works out the size of the destination for
// itself.
struct TPlacementCase {
    const char* Name;
    int32_t X, Y;
    TRect Src;
    friend void PrintTo(const TPlacementCase& C, std::ostream* Out) { *Out << C.Name; }
};

class StretchDrawSameSize : public testing::TestWithParam<TPlacementCase> {};

TEST_P(StretchDrawSameSize, GivesThePointDrawsPixels) {
    const TPlacementCase& C = GetParam();
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Pointed = MakeTarget(Device, 10, 8);
    TDirectDrawSurface Stretched = MakeTarget(Device, 10, 8);
    Pointed.Draw(C.X, C.Y, C.Src, &Source, true);
    // With equal sizes, (2U + 1) * W / (2W) rounds down to U, so both draws must copy the same
    // pixels.
    Stretched.StretchDraw({C.X, C.Y, C.X + C.Src.Width(), C.Y + C.Src.Height()}, C.Src, &Source, true);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            EXPECT_EQ(Stretched.Pixel(X, Y), Pointed.Pixel(X, Y)) << "at " << X << "," << Y;
}

// With the source from (-2, -1) placed at (1, 1), source pixel (0, 0) lands on (3, 2); the target
// pixels before it keep the background in both draws.
const TPlacementCase PlacementCases[] = {
    {"Inside", 1, 1, {0, 0, 8, 6}},
    {"CutOnEverySide", -2, -1, {0, 0, 8, 6}},
    {"CutAtRightAndBottom", 5, 4, {1, 1, 8, 6}},
    {"SourceReachingBeyondEverySide", 1, 1, {-2, -1, 10, 8}},
    {"WhollyOffTarget", 10, 0, {0, 0, 8, 6}},
};
INSTANTIATE_TEST_SUITE_P(Placements, StretchDrawSameSize, testing::ValuesIn(PlacementCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

class StretchDrawClipped : public testing::TestWithParam<TPlacementCase> {};

// Drawing onto a target with Margin pixels more on every side, shifted by Margin, nothing is cut; the
// visible part of the clipped draw must be the same pixels.
TEST_P(StretchDrawClipped, ShowsThePartOfTheUnclippedPicture) {
    const TPlacementCase& C = GetParam();
    // Must exceed how far any case reaches outside the target. The furthest are 13 columns to the
    // left, 9 rows above, and 10 columns to the right.
    constexpr int32_t Margin = 40;
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target = MakeTarget(Device, 10, 8);
    TDirectDrawSurface Large = MakeTarget(Device, 10 + 2 * Margin, 8 + 2 * Margin);
    // The destination of the case is 20 × 15: enlarged by 2.5 across and 2.5 down.
    const TRect Dest{C.X, C.Y, C.X + 20, C.Y + 15};
    Target.StretchDraw(Dest, C.Src, &Source, true);
    const TRect Shifted{Dest.Left + Margin, Dest.Top + Margin, Dest.Right + Margin, Dest.Bottom + Margin};
    Large.StretchDraw(Shifted, C.Src, &Source, true);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 10; ++X)
            EXPECT_EQ(Target.Pixel(X, Y), Large.Pixel(X + Margin, Y + Margin)) << "at " << X << "," << Y;
}

// At X = -13 the first visible column is U = 13 of 20, which samples 27 * 8 / 40, column 5.
const TPlacementCase ClippedCases[] = {
    {"CutAtTop", 0, -9, {0, 0, 8, 6}},
    {"CutAtLeft", -13, 0, {0, 0, 8, 6}},
    {"CutAtTopAndLeft", -7, -5, {0, 0, 8, 6}},
    {"CutOnEverySide", -5, -4, {0, 0, 8, 6}},
};
INSTANTIATE_TEST_SUITE_P(Edges, StretchDrawClipped, testing::ValuesIn(ClippedCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(StretchDrawFlags, WithoutTransparencyZeroIsCopiedToo) {
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target = MakeTarget(Device, 4, 4);
    // Each source pixel covers 2 × 2 target pixels, so the key at (1, 1) fills columns and rows 2
    // and 3 with 0, while target (1, 1) still samples source (0, 0), 0x101.
    Target.StretchDraw({0, 0, 4, 4}, {0, 0, 2, 2}, &Source, false);
    EXPECT_EQ(Target.Pixel(2, 2), 0u);
    EXPECT_EQ(Target.Pixel(3, 3), 0u);
    EXPECT_EQ(Target.Pixel(1, 1), 0x101u);
}

TEST(StretchDrawFlags, SurfacesWithoutPixelsDrawNothing) {
    TDirectDraw Device;
    // Never given a size; it serves once as the source and once as the target.
    TDirectDrawSurface Empty(Device);
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target = MakeTarget(Device, 4, 4);
    Target.StretchDraw({0, 0, 4, 4}, {0, 0, 2, 2}, &Empty, true);
    Empty.StretchDraw({0, 0, 4, 4}, {0, 0, 2, 2}, &Source, true);
    EXPECT_EQ(Target.Pixel(0, 0), Background);
    EXPECT_EQ(Target.Pixel(3, 3), Background);
}

// Columns are mapped in runs of limited length; a line several runs long must not lose its step.
TEST(StretchDrawWide, ALongLineKeepsItsScaleFromRunToRun) {
    TDirectDraw Device;
    TDirectDrawSurface Source(Device);
    Source.SetSize(1500, 1);
    // Values start at 1, so no pixel is the colour key and every target column is written.
    for (int32_t X = 0; X < 1500; ++X) Source.SetPixel(X, 0, X + 1);
    TDirectDrawSurface Target = MakeTarget(Device, 3000, 2);
    Target.StretchDraw({0, 0, 3000, 2}, {0, 0, 1500, 1}, &Source, true);
    for (int32_t X = 0; X < 3000; ++X) {
        // Column X samples (2X + 1) * 1500 / 6000, which is X / 2 rounded down: column 2999 gives
        // 1499, value 1500. The assertion stops at the first wrong column, which shows where the
        // step was lost.
        ASSERT_EQ(Target.Pixel(X, 0), uint32_t(X / 2 + 1)) << "column " << X;
        ASSERT_EQ(Target.Pixel(X, 1), uint32_t(X / 2 + 1)) << "column " << X;
    }
}

} // namespace
