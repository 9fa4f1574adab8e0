// The coverage draw: a picture's coverage laid over the target, scaled by a strength, one to one or
// stretched, clipped to the target.
#include "platform/surfaces/Surfaces.h"

#include <gtest/gtest.h> // the test framework

#include <string> // row names

namespace {

struct TCoverCase {
    const char* Name;
    uint32_t Source;   // the picture's one pixel, 0xAARRGGBB premultiplied
    uint32_t Ground;   // the target's pixels before
    int32_t Strength;  // of 256
    uint32_t Expected; // the target's pixel after
};

std::ostream& operator<<(std::ostream& Out, const TCoverCase& Case) { return Out << Case.Name; }

// clang-format off
const TCoverCase CoverCases[] = {
    {"WholeCoverageIsTheColourOverAnyGround", 0xFF80C040, 0xFFFFFF, 256, 0x80C040},
    {"BlackIsAColour",                        0xFF000000, 0xFFFFFF, 256, 0x000000},
    {"HalfCoverageOverBlackIsTheScaledColour", 0x80402010, 0x000000, 256, 0x402010},
    // White at half coverage over white stays white: an edge never darkens a light ground.
    {"HalfCoverageOfWhiteOverWhite",          0x80808080, 0xFFFFFF, 256, 0xFFFFFF},
    {"HalfCoverageOfBlackOverWhiteIsGrey",    0x80000000, 0xFFFFFF, 256, 0x7F7F7F},
    {"NoCoverageDrawsNothing",                0x00000000, 0x123456, 256, 0x123456},
    // A fade at half strength halves the coverage and the colour alike, rounded down as the blended draw's.
    {"HalfStrengthOfWholeWhiteOverBlack",     0xFFFFFFFF, 0x000000, 128, 0x7F7F7F},
    {"HalfStrengthOfWholeBlackOverWhite",     0xFF000000, 0xFFFFFF, 128, 0x808080},
    {"NoStrengthDrawsNothing",                0xFF000000, 0xFFFFFF, 0,   0xFFFFFF},
};
// clang-format on

class CoverageDraw : public testing::TestWithParam<TCoverCase> {};

TEST_P(CoverageDraw, LaysTheCoverageOverTheTarget) {
    const TCoverCase& Case = GetParam();
    TDirectDraw DDraw;
    TDirectDrawSurface Picture(DDraw), Target(DDraw);
    Picture.LoadCoverage({2, 2, std::vector<uint32_t>(4, Case.Source)});
    Target.SetSize(8, 8);
    Target.Fill(Case.Ground);
    // Stretched from 2 × 2 over 4 × 4, and clipped at the target's left edge.
    Target.DrawCoverage({-1, 2, 3, 6}, {0, 0, 2, 2}, &Picture, Case.Strength);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 8; ++X) {
            const bool Inside = X < 3 && Y >= 2 && Y < 6;
            EXPECT_EQ(Target.Pixel(X, Y), Inside ? Case.Expected : Case.Ground) << X << ", " << Y;
        }
}

INSTANTIATE_TEST_SUITE_P(Pixels, CoverageDraw, testing::ValuesIn(CoverCases),
                         [](const testing::TestParamInfo<TCoverCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A source rectangle that leaves the picture draws nothing, as the blended draw's does.
TEST(CoverageDrawBounds, DrawsNothingFromOutsideThePicture) {
    TDirectDraw DDraw;
    TDirectDrawSurface Picture(DDraw), Target(DDraw);
    Picture.LoadCoverage({2, 2, std::vector<uint32_t>(4, 0xFFFFFFFF)});
    Target.SetSize(4, 4);
    Target.DrawCoverage({0, 0, 3, 3}, {0, 0, 3, 3}, &Picture, 256);
    EXPECT_TRUE(Target.Filled());
}

} // namespace

namespace {

// The blend of one pixel as the coverage draw states it, a channel at a time: s + d × (256 − a) / 256,
// after the strength has scaled the source's every byte. What each row below must give, pixel by pixel.
uint32_t PlainBlend(uint32_t S, uint32_t D, uint32_t Strength) {
    uint32_t Scaled = 0;
    for (int Shift : {24, 16, 8, 0}) Scaled |= ((S >> Shift & 0xFF) * Strength >> 8) << Shift;
    const uint32_t A = Scaled >> 24;
    if (A == 0) return D;
    uint32_t Out = 0;
    for (int Shift : {16, 8, 0})
        Out |= ((Scaled >> Shift & 0xFF) + ((D >> Shift & 0xFF) * (256 - A) >> 8)) << Shift;
    return Out;
}

struct TRowCase {
    const char* Name;
    const char* Pattern; // one letter a source pixel: '.' covers nothing, 'h' partly, 'F' wholly
    int32_t Strength;
};

std::ostream& operator<<(std::ostream& Out, const TRowCase& Case) { return Out << Case.Name; }

// Rows shorter and longer than the draw's groups of pixels, with runs that cover nothing, part and all of
// their pixels, where the groups begin, end and overlap at a row's end.
// clang-format off
const TRowCase RowCases[] = {
    {"ShorterThanAGroup",              "hF.hF",                     256},
    {"OneWholeGroup",                  "FFFFFFFF",                  256},
    {"EmptyGroupThenCoveredTail",      "........hF",                256},
    {"CoveredGroupThenEmptyTail",      "hhFFhhFF...",               256},
    {"EmptyRunsBetweenStrokes",        "FFh.........hFF.........hFF", 256},
    {"EmptyRow",                       "...................",       256},
    {"WholeRowOfFullCoverage",         "FFFFFFFFFFFFFFFFFFFFFFF",   256},
    {"FadedRowWithEmptyRuns",          "Fh..........hF.h",          128},
    {"FadedShortRow",                  "Fh.F",                      64},
    {"FadedRowOverlappingItsEnd",      "hFFFFFFFFh",                200},
};
// clang-format on

class CoverageDrawRow : public testing::TestWithParam<TRowCase> {};

// Each row drawn one to one onto a patterned ground, at an odd column, and
// compared pixel by pixel with the plain blend; the pixels beside the row stay as they were.
TEST_P(CoverageDrawRow, EveryPixelIsThePlainBlend) {
    const TRowCase& Case = GetParam();
    const int32_t Width = static_cast<int32_t>(std::string(Case.Pattern).size());
    std::vector<uint32_t> Pixels;
    for (int32_t X = 0; X < Width; ++X) {
        const char C = Case.Pattern[X];
        const uint32_t A = C == 'F' ? 0xFF : C == 'h' ? 0x60 + 7 * X : 0;
        Pixels.push_back(A << 24 | (A * 3 / 4) << 16 | (A / 2) << 8 | A / 5);
    }
    TDirectDraw DDraw;
    TDirectDrawSurface Picture(DDraw), Target(DDraw);
    Picture.LoadCoverage({Width, 1, Pixels});
    Target.SetSize(Width + 6, 3);
    Target.Fill(0);
    uint32_t* Ground = Target.Bits();
    for (int32_t I = 0; I < (Width + 6) * 3; ++I) Ground[I] = 0x00FFFFFFu & (0x9E3779B9u * (I + 1));
    const std::vector<uint32_t> Before(Ground, Ground + (Width + 6) * 3);
    Target.DrawCoverage({3, 1, 3 + Width, 2}, {0, 0, Width, 1}, &Picture, Case.Strength);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < Width + 6; ++X) {
            const uint32_t Old = Before[static_cast<size_t>(Y * (Width + 6) + X)];
            const bool Drawn = Y == 1 && X >= 3 && X < 3 + Width;
            EXPECT_EQ(Target.Pixel(X, Y), Drawn ? PlainBlend(Pixels[static_cast<size_t>(X - 3)], Old,
                                                             static_cast<uint32_t>(Case.Strength))
                                                : Old)
                << X << ", " << Y;
        }
}

INSTANTIATE_TEST_SUITE_P(Rows, CoverageDrawRow, testing::ValuesIn(RowCases),
                         [](const testing::TestParamInfo<TRowCase>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
