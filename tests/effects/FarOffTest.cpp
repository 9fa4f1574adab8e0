// Lines placed at the far ends of 32-bit coordinates: wholly off the target, they draw nothing, and no sum of
// their coordinates wraps (the asan preset's UBSan stops at one that does).
#include "effects/KelvraUnit.h" // the engine under test

#include "support/TestSupport.h" // the effect fixture and the count of lit pixels

#include <gtest/gtest.h> // the test framework

#include <cstdint> // the limits of 32-bit coordinates
#include <string>  // the rows' names
#include <vector>  // the rows, one per kind and position

namespace {

struct TKindName {
    uint8_t Code;
    const char* Name;
};
constexpr TKindName Kinds[] = {
    {1, "Typewriter"}, {2, "FadeIn"},   {4, "GrowIn"},       {5, "ShrinkIn"},
    {6, "DropIn"},     {7, "RiseIn"},   {8, "RandomReveal"}, {9, "ShrinkAway"},
    {10, "GrowAway"},  {11, "FadeOut"}, {12, "RandomHide"},
};

// Cells of 16 × 32, as in the shipped strip, on a target 64 rows high: a line at Y 16 would stand on it.
constexpr int32_t CellWidth = 16, CellHeight = 32, Area = 64, OnTheArea = 16;

struct TPlace {
    const char* Name;
    int32_t X, Y;
};
// 2147483640 lies 7 short of the largest X: the line's cells and the grow-in's insets cross the limit.
constexpr TPlace Places[] = {
    {"XNearTheLargest", 2147483640, OnTheArea},
    {"XLargest", INT32_MAX, OnTheArea},
    {"XSmallest", INT32_MIN, OnTheArea},
    {"YNearTheLargest", 100, INT32_MAX - 20},
    {"YLargest", 100, INT32_MAX},
    {"YSmallest", 100, INT32_MIN},
};

struct TFarOffCase {
    std::string Name;
    uint8_t Code;
    int32_t X, Y;
    friend void PrintTo(const TFarOffCase& C, std::ostream* Out) { *Out << C.Name; }
};

// A drop-in towards a target below the area, or a rise-in towards one above it, crosses the area on its
// way: its line is not wholly off the target.
bool CrossesTheArea(uint8_t Code, int32_t Y) { return (Code == 6 && Y >= Area) || (Code == 7 && Y < 0); }

std::vector<TFarOffCase> FarOffCases() {
    std::vector<TFarOffCase> Cases;
    for (const TKindName& Kind : Kinds)
        for (const TPlace& Place : Places)
            if (!CrossesTheArea(Kind.Code, Place.Y))
                Cases.push_back({std::string(Kind.Name) + "At" + Place.Name, Kind.Code, Place.X, Place.Y});
    return Cases;
}

class FarOffLine : public testing::TestWithParam<TFarOffCase> {};

// A hundred frames see every kind through its end, but for the moves that travel towards a far-off target.
TEST_P(FarOffLine, DrawsNothingInAnyFrame) {
    const TFarOffCase& C = GetParam();
    TEffectFixture F(CellWidth, CellHeight, Area);
    auto Effect = F.Make(C.Code, "ab", C.X, C.Y);
    for (int32_t Frame = 1; Frame <= 100 && Effect->FActive; ++Frame) {
        F.Target.Fill(0);
        Effect->Draw(F.Target);
        ASSERT_EQ(LitPixels(F.Target), 0) << "frame " << Frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FarOffLine, testing::ValuesIn(FarOffCases()),
                         [](const auto& Info) { return Info.param.Name; });

// The same line on the area lights pixels: the rows above do look at where letters are drawn.
TEST(FarOffLine, TheSameLineOnTheAreaShows) {
    for (const TKindName& Kind : Kinds) {
        SCOPED_TRACE(Kind.Name);
        TEffectFixture F(CellWidth, CellHeight, Area);
        auto Effect = F.Make(Kind.Code, "ab", 100, OnTheArea);
        int32_t Lit = 0;
        for (int32_t Frame = 1; Frame <= 100 && Effect->FActive; ++Frame) {
            F.Target.Fill(0);
            Effect->Draw(F.Target);
            Lit += LitPixels(F.Target);
        }
        EXPECT_GT(Lit, 0);
    }
}

} // namespace
