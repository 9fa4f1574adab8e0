// The edges of the draws' inner loops: a blended row wider than one piece, and a surface drawn onto itself.
#include "platform/surfaces/Surfaces.h"

#include <gtest/gtest.h> // the test framework

#include <functional> // the draw of a case
#include <string>     // row names
#include <vector>     // a row of pixels as it was

namespace {

// Each channel moves from D towards S by Alpha / 256 of the difference, rounded down.
uint32_t Blend(uint32_t D, uint32_t S, int32_t Alpha) {
    uint32_t Result = 0;
    for (int Shift : {16, 8, 0}) {
        const int32_t Dc = (D >> Shift) & 0xFF, Sc = (S >> Shift) & 0xFF;
        Result |= static_cast<uint32_t>(Dc + (((Sc - Dc) * Alpha) >> 8)) << Shift;
    }
    return Result;
}

// A different colour in every column, and the colour key 0 in every seventh one.
uint32_t Stripe(int32_t X) { return X % 7 == 3 ? 0 : 0x010203u * static_cast<uint32_t>(X % 83 + 1); }

// 600 pixels one to one: more than one piece of the blend's row, each with a body and a tail.
TEST(BlendWide, EveryPieceOfARowBlendsAndKeepsTheColourKey) {
    constexpr int32_t Width = 600;
    constexpr uint32_t Background = 0x8090A0;
    TDirectDraw Device;
    TDirectDrawSurface Source(Device), Target(Device);
    Source.SetSize(Width, 1);
    for (int32_t X = 0; X < Width; ++X) Source.SetPixel(X, 0, Stripe(X));
    Target.SetSize(Width, 1);
    Target.Fill(Background);
    Target.DrawAlpha({0, 0, Width, 1}, {0, 0, Width, 1}, &Source, true, 100);
    for (int32_t X = 0; X < Width; ++X) {
        const uint32_t Want = Stripe(X) ? Blend(Background, Stripe(X), 100) : Background;
        ASSERT_EQ(Target.Pixel(X, 0), Want) << "at " << X;
    }
}

struct TSelfCase {
    const char* Name;
    // Draws the first 19 pixels of Surface's row onto itself, one pixel to the right.
    std::function<void(TDirectDrawSurface& Surface)> Draw;
    int32_t Alpha; // 255 for a copy
    friend void PrintTo(const TSelfCase& C, std::ostream* Out) { *Out << C.Name; }
};

class DrawOntoItself : public testing::TestWithParam<TSelfCase> {};

// Every source pixel is read as it was before the draw, never one that the same draw has just written.
TEST_P(DrawOntoItself, ReadsTheSourceAsItWasBeforeTheDraw) {
    const TSelfCase& C = GetParam();
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    Surface.SetSize(20, 1);
    std::vector<uint32_t> Before(20);
    for (int32_t X = 0; X < 20; ++X) Surface.SetPixel(X, 0, Before[X] = Stripe(X));
    C.Draw(Surface);
    EXPECT_EQ(Surface.Pixel(0, 0), Before[0]);
    for (int32_t X = 1; X < 20; ++X) {
        const uint32_t From = Before[X - 1];
        const uint32_t Want = From == 0 ? Before[X] : C.Alpha >= 255 ? From : Blend(Before[X], From, C.Alpha);
        EXPECT_EQ(Surface.Pixel(X, 0), Want) << "at " << X;
    }
}

const TSelfCase SelfCases[] = {
    {"PointDraw",
     [](TDirectDrawSurface& S) {
         S.Draw(1, 0, {0, 0, 19, 1}, &S, true);
     },
     255},
    {"ScaledDrawAtOneToOne",
     [](TDirectDrawSurface& S) {
         S.StretchDraw({1, 0, 20, 1}, {0, 0, 19, 1}, &S, true);
     },
     255},
    {"BlendedDraw",
     [](TDirectDrawSurface& S) {
         S.DrawAlpha({1, 0, 20, 1}, {0, 0, 19, 1}, &S, true, 128);
     },
     128},
};
INSTANTIATE_TEST_SUITE_P(Draws, DrawOntoItself, testing::ValuesIn(SelfCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
