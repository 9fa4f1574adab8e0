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
