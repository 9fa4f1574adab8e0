// Colour-keyed draws and the rows of their source that hold only the key: left alone, and not counted as
// written, while every pixel drawn stays as the nearest-pixel copy makes it.
#include "platform/surfaces/Surfaces.h"

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::min and std::max, the box around the changed rectangles
#include <array>     // a rectangle's edges, printable
#include <cstdint>   // pixel values
#include <ostream>   // readable row names
#include <string>    // row names
#include <utility>   // std::as_const, the pixels read without counting as written

namespace {

constexpr int32_t TargetWidth = 64, TargetHeight = 24;
constexpr uint32_t Clean = 0x102030;

// Three cells of 16 × 12, a piece of the map each: a glyph in rows 3 to 8 with row 5 blank, a blank
// cell, and one inked in its first and last rows only.
TDirectDrawSurface MakeSource(TDirectDraw& Device) {
    TDirectDrawSurface Source(Device);
    Source.SetSize(48, 12);
    for (int32_t Y = 3; Y <= 8; ++Y)
        for (int32_t X = 2; X < 14; ++X)
            if (Y != 5) Source.SetPixel(X, Y, 0x010000u * (Y + 1) + X + 1);
    for (const int32_t Y : {0, 11}) Source.SetPixel(40, Y, 0xFFFFFF);
    return Source;
}

enum class TKind { Point, Stretch, Alpha };

struct TInkCase {
    const char* Name;
    TKind Kind;
    TRect Dest; // a point draw's left and top only
    TRect Src;
    bool Transparent;
    TRect Written; // the box around what the surface reports as written; empty for nothing
    friend void PrintTo(const TInkCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TRect Glyph{0, 0, 16, 12}, Blank{16, 0, 32, 12}, Edges{32, 0, 48, 12};

const TInkCase InkCases[] = {
    {"PointDrawOfAGlyph", TKind::Point, {5, 4}, Glyph, true, {5, 7, 21, 13}},
    {"PointDrawOfABlankCell", TKind::Point, {5, 4}, Blank, true, {}},
    {"PointDrawInkedInTheFirstAndLastRows", TKind::Point, {40, 2}, Edges, true, {40, 2, 56, 14}},
    {"PointDrawOfAGlyphAndABlankCell", TKind::Point, {0, 0}, {0, 0, 32, 12}, true, {0, 3, 32, 9}},
    // Cut at row 5 of the source, which is blank: the draw starts at the next inked row.
    {"PointDrawCutAtTheTop", TKind::Point, {5, -5}, Glyph, true, {5, 1, 21, 4}},
    {"PointDrawWithoutTheColourKey", TKind::Point, {5, 4}, Glyph, false, {5, 4, 21, 16}},
    {"BlendedDrawOfAGlyph", TKind::Alpha, {5, 4, 21, 16}, Glyph, true, {5, 7, 21, 13}},
    {"BlendedDrawOfABlankCell", TKind::Alpha, {5, 4, 21, 16}, Blank, true, {}},
    // Row R of the destination samples source row (2R + 1) * 12 / 48: rows 6 to 17 sample rows 3 to 8.
    {"ScaledDrawEnlarged", TKind::Stretch, {0, 0, 32, 24}, Glyph, true, {0, 6, 32, 18}},
    // Row R samples source row 2R + 1: rows 1 to 3 sample rows 3, 5 and 7.
    {"ScaledDrawReduced", TKind::Stretch, {40, 0, 48, 6}, Glyph, true, {40, 1, 48, 4}},
    {"ScaledDrawOfABlankCell", TKind::Stretch, {0, 0, 32, 24}, Blank, true, {}},
    {"ScaledDrawReachingBelowTheSource", TKind::Stretch, {0, 0, 16, 12}, {0, 6, 16, 18}, true, {0, 0, 16, 3}},
    {"ScaledDrawWithoutTheColourKey", TKind::Stretch, {40, 0, 48, 6}, Glyph, false, {40, 0, 48, 6}},
};

void DrawCase(TDirectDrawSurface& Target, const TDirectDrawSurface& Source, const TInkCase& C) {
    switch (C.Kind) {
    case TKind::Point:
        Target.Draw(C.Dest.Left, C.Dest.Top, C.Src, &Source, C.Transparent);
        break;
    case TKind::Stretch:
        Target.StretchDraw(C.Dest, C.Src, &Source, C.Transparent);
        break;
    case TKind::Alpha:
        Target.DrawAlpha(C.Dest, C.Src, &Source, C.Transparent, 255);
        break;
    }
}

// The pixel a nearest-pixel copy of the case leaves at (X, Y), worked out on its own: the point draw and
// the blended draw at full strength are the copy at one to one.
uint32_t Expected(const TDirectDrawSurface& Source, const TInkCase& C, int32_t X, int32_t Y) {
    TRect Dest = C.Dest;
    if (C.Kind == TKind::Point)
        Dest = {Dest.Left, Dest.Top, Dest.Left + C.Src.Width(), Dest.Top + C.Src.Height()};
    if (X < Dest.Left || X >= Dest.Right || Y < Dest.Top || Y >= Dest.Bottom) return Clean;
    const int64_t U = X - Dest.Left, V = Y - Dest.Top;
    const int64_t SX = C.Src.Left + (2 * U + 1) * C.Src.Width() / (2 * Dest.Width());
    const int64_t SY = C.Src.Top + (2 * V + 1) * C.Src.Height() / (2 * Dest.Height());
    if (SX < 0 || SX >= Source.Width() || SY < 0 || SY >= Source.Height()) return Clean;
    const uint32_t S = Source.Pixel(static_cast<int32_t>(SX), static_cast<int32_t>(SY));
    return S == 0 && C.Transparent ? Clean : S;
}

using TEdges = std::array<int32_t, 4>; // left, top, right, bottom, as the test framework prints them

TEdges Box(const TChangedRects& Changed) {
    if (Changed.Empty()) return {};
    TRect Box = *Changed.begin();
    for (const TRect& R : Changed)
        Box = {std::min(Box.Left, R.Left), std::min(Box.Top, R.Top), std::max(Box.Right, R.Right),
               std::max(Box.Bottom, R.Bottom)};
    return {Box.Left, Box.Top, Box.Right, Box.Bottom};
}

class KeyedRows : public testing::TestWithParam<TInkCase> {};

// On a back surface with a draw log, as the window's: what a draw reports as written is what its next
// refill restores.
TEST_P(KeyedRows, AreLeftAloneAndNotCountedAsWritten) {
    const TInkCase& C = GetParam();
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target(Device);
    Target.SetSize(TargetWidth, TargetHeight);
    TDrawLog Log;
    Target.SetDrawLog(&Log);
    Target.Fill(Clean);
    Target.TakeChanged();

    DrawCase(Target, Source, C);
    const TEdges Written{C.Written.Left, C.Written.Top, C.Written.Right, C.Written.Bottom};
    EXPECT_EQ(Box(Target.TakeChanged()), Written);
    EXPECT_EQ(Target.Filled(), C.Written.Empty());
    for (int32_t Y = 0; Y < TargetHeight; ++Y)
        for (int32_t X = 0; X < TargetWidth; ++X)
            ASSERT_EQ(Target.Pixel(X, Y), Expected(Source, C, X, Y)) << "at " << X << ", " << Y;

    Target.Fill(Clean);
    const uint32_t* Pixels = std::as_const(Target).Bits();
    EXPECT_EQ(std::count(Pixels, Pixels + TargetWidth * TargetHeight, Clean), TargetWidth * TargetHeight)
        << "the refill restores every pixel";
}

INSTANTIATE_TEST_SUITE_P(Draws, KeyedRows, testing::ValuesIn(InkCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Which rows hold ink is worked out again once the source is written: a pixel set in a blank cell is
// drawn, and one cleared again is not.
TEST(KeyedRows, FollowTheSourcesWrites) {
    TDirectDraw Device;
    TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target(Device);
    Target.SetSize(TargetWidth, TargetHeight);
    Target.Fill(Clean);
    Target.TakeChanged();
    Target.Draw(0, 0, Blank, &Source, true);
    EXPECT_TRUE(Target.TakeChanged().Empty());

    Source.SetPixel(20, 10, 0xABCDEF);
    Target.Draw(0, 0, Blank, &Source, true);
    EXPECT_EQ(Box(Target.TakeChanged()), (TEdges{0, 10, 16, 11}));
    EXPECT_EQ(Target.Pixel(4, 10), 0xABCDEFu);

    Source.SetPixel(20, 10, 0);
    Target.Fill(Clean);
    Target.TakeChanged();
    Target.Draw(0, 0, Blank, &Source, true);
    EXPECT_TRUE(Target.TakeChanged().Empty());
}

} // namespace
