// What a surface knows of its own writes: a refill that leaves every pixel as a full fill would, and the
// changed rectangles, one a band of rows, that a present relies on.
#include "platform/surfaces/DrawnChanges.h" // where frames differ, from their draws
#include "platform/surfaces/Surfaces.h"

#include "support/TestSupport.h" // a line manager on a generated glyph strip

#include <gtest/gtest.h> // the test framework

#include <array>      // a rectangle's edges, printable
#include <cstdint>    // the largest height
#include <functional> // the writes of a table row
#include <ostream>    // readable row names
#include <span>       // the rectangles handed out
#include <string>     // row names
#include <tuple>      // a case and whether the surface keeps a log
#include <vector>     // copies of a surface's pixels

namespace {

constexpr int32_t TargetWidth = 12, TargetHeight = 10;
constexpr uint32_t Clean = 0x102030;

// A 4 × 3 source of distinct pixels, with the colour key 0 at (1, 1).
TDirectDrawSurface MakeSource(TDirectDraw& Device) {
    TDirectDrawSurface Source(Device);
    Source.SetSize(4, 3);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 4; ++X) Source.SetPixel(X, Y, 0x400000u + 0x100u * Y + X + 1);
    Source.SetPixel(1, 1, 0);
    return Source;
}

std::vector<uint32_t> PixelsOf(const TDirectDrawSurface& Surface) {
    return {Surface.Bits(), Surface.Bits() + static_cast<size_t>(Surface.Width()) * Surface.Height()};
}

// Left, top, right and bottom of each rectangle, as the test framework can print them.
using TEdges = std::array<int32_t, 4>;
std::vector<TEdges> AsList(const TChangedRects& Changed) {
    std::vector<TEdges> List;
    for (const TRect& R : Changed) List.push_back({R.Left, R.Top, R.Right, R.Bottom});
    return List;
}

// Counts the pixels that differ between Before and Surface, and fails, naming the first, if any of them
// lies outside every rectangle of Changed.
template <class TRects>
int32_t Differing(const std::vector<uint32_t>& Before, const TDirectDrawSurface& Surface,
                  const TRects& Changed) {
    int32_t Count = 0, Outside = 0;
    for (int32_t Y = 0; Y < Surface.Height(); ++Y)
        for (int32_t X = 0; X < Surface.Width(); ++X) {
            if (Before[static_cast<size_t>(Y) * Surface.Width() + X] == Surface.Pixel(X, Y)) continue;
            ++Count;
            bool Inside = false;
            for (const TRect& R : Changed)
                Inside = Inside || (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom);
            if (Inside) continue;
            if (Outside++ == 0)
                ADD_FAILURE() << "pixel (" << X << ", " << Y << ") changed outside the changed rectangles";
        }
    return Count;
}

struct TWriteCase {
    const char* Name;
    std::function<void(TDirectDrawSurface& Target, const TDirectDrawSurface& Source)> Write;
    bool Writes;     // whether any pixel changes
    uint32_t Refill; // the value of the fill after the writes
    friend void PrintTo(const TWriteCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TWriteCase WriteCases[] = {
    {"PointDraw",
     [](auto& T, const auto& S) {
         T.Draw(3, 2, {0, 0, 4, 3}, &S, true);
     },
     true, Clean},
    {"PointDrawCutAtTheCorner",
     [](auto& T, const auto& S) {
         T.Draw(-2, -1, {0, 0, 4, 3}, &S, true);
     },
     true, Clean},
    {"ScaledDrawEnlargedAndClipped",
     [](auto& T, const auto& S) {
         T.StretchDraw({5, 4, 17, 13}, {0, 0, 4, 3}, &S, true);
     },
     true, Clean},
    {"ScaledDrawReachingBeyondItsSource",
     [](auto& T, const auto& S) {
         T.StretchDraw({1, 1, 9, 7}, {2, 1, 6, 4}, &S, false);
     },
     true, Clean},
    {"BlendedDraw",
     [](auto& T, const auto& S) {
         T.DrawAlpha({4, 3, 8, 6}, {0, 0, 4, 3}, &S, true, 128);
     },
     true, Clean},
    {"BlendedDrawStretchedAndClipped",
     [](auto& T, const auto& S) {
         T.DrawAlpha({-3, 5, 9, 14}, {0, 0, 4, 3}, &S, false, 200);
     },
     true, Clean},
    {"DrawsApartOnOppositeCorners",
     [](auto& T, const auto& S) {
         T.Draw(0, 0, {0, 0, 2, 2}, &S, true);
         T.DrawAlpha({9, 8, 12, 10}, {0, 0, 3, 2}, &S, true, 255);
     },
     true, Clean},
    {"DrawsWhollyOffTheSurface",
     [](auto& T, const auto& S) {
         T.Draw(TargetWidth, 0, {0, 0, 4, 3}, &S, true);
         T.StretchDraw({-9, -9, -1, -1}, {0, 0, 4, 3}, &S, true);
         T.DrawAlpha({0, TargetHeight, 4, TargetHeight + 3}, {0, 0, 4, 3}, &S, true, 128);
     },
     false, Clean},
    {"ADrawOntoItself",
     [](auto& T, const auto& S) {
         T.Draw(0, 0, {0, 0, 4, 3}, &S, true);
         T.Draw(6, 5, {0, 0, 4, 3}, &T, false);
     },
     true, Clean},
    {"AFillWithAnotherValue",
     [](auto& T, const auto& S) {
         T.Draw(3, 2, {0, 0, 4, 3}, &S, true);
     },
     true, 0x00FF00},
    // Two draws in the same rows with a gap between them, whose bands' boxes take in the gap.
    {"DrawsSideBySide",
     [](auto& T, const auto& S) {
         T.Draw(0, 2, {0, 0, 4, 3}, &S, true);
         T.Draw(7, 3, {0, 0, 4, 3}, &S, true);
     },
     true, Clean},
    {"DrawsPiledOnOneAnother",
     [](auto& T, const auto& S) {
         for (int32_t I = 0; I < 5; ++I) T.Draw(I % 2, 4, {0, 0, 4, 3}, &S, true);
     },
     true, Clean},
    {"SetPixel", [](auto& T, const auto&) { T.SetPixel(7, 8, 0xABCDEF); }, true, Clean},
    {"WritesThroughBits", [](auto& T, const auto&) { T.Bits()[TargetWidth * 9 + 11] = 0xABCDEF; }, true,
     Clean},
};

// Each case with and without a draw log attached: a surface that keeps one refills only where its draws
// went, where the log tells every write.
class SurfaceWrites : public testing::TestWithParam<std::tuple<TWriteCase, bool>> {
protected:
    SurfaceWrites() : Source(MakeSource(Device)), Target(Device) {
        Target.SetSize(TargetWidth, TargetHeight);
        if (std::get<1>(GetParam())) Target.SetDrawLog(&Log);
        Target.Fill(Clean);
        Target.TakeChanged();
    }
    TDirectDraw Device;
    TDirectDrawSurface Source;
    TDrawLog Log;
    TDirectDrawSurface Target;
};

TEST_P(SurfaceWrites, AreCoveredByTheChangedRectangleAndUndoneByTheNextFill) {
    const TWriteCase& C = std::get<0>(GetParam());
    const std::vector<uint32_t> Filled = PixelsOf(Target);
    C.Write(Target, Source);
    const std::vector<uint32_t> Written = PixelsOf(Target);
    EXPECT_EQ(Differing(Filled, Target, Target.TakeChanged()) > 0, C.Writes);

    Target.Fill(C.Refill);
    Differing(Written, Target, Target.TakeChanged());
    EXPECT_EQ(PixelsOf(Target), std::vector<uint32_t>(Written.size(), C.Refill)) << "every pixel refilled";
    Target.Fill(C.Refill);
    EXPECT_TRUE(Target.TakeChanged().Empty()) << "a second fill changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SurfaceWrites,
                         testing::Combine(testing::ValuesIn(WriteCases), testing::Bool()),
                         [](const auto& Info) {
                             return std::string(std::get<0>(Info.param).Name) +
                                    (std::get<1>(Info.param) ? "WithALog" : "");
                         });

// Draws of a letter's width and less on a surface wider than a letter, with a draw log: the refill clears
// only the draws' rows, a glyph cell's width at a time, and leaves every pixel as a full fill would.
struct TRefillCase {
    const char* Name;
    std::vector<TEdges> Draws; // where a draw of as much of a 20 × 3 source goes
    friend void PrintTo(const TRefillCase& C, std::ostream* Out) { *Out << C.Name; }
};

class LetterRefill : public testing::TestWithParam<TRefillCase> {};

TEST_P(LetterRefill, LeavesEveryPixelAsAFullFillWould) {
    constexpr int32_t Width = 48, Height = 160;
    TDirectDraw Device;
    TDirectDrawSurface Source(Device);
    Source.SetSize(20, 3);
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 20; ++X) Source.SetPixel(X, Y, 0x400000u + 0x100u * Y + X + 1);
    TDrawLog Log;
    TDirectDrawSurface Target(Device);
    Target.SetSize(Width, Height);
    Target.SetDrawLog(&Log);
    Target.Fill(Clean);
    Target.TakeChanged();
    // Two frames: the first refill starts from a surface the log tells all of, the second from the
    // first's draws again.
    for (int32_t Frame = 0; Frame < 2; ++Frame) {
        for (const TEdges& D : GetParam().Draws)
            Target.Draw(D[0], D[1], {0, 0, D[2] - D[0], D[3] - D[1]}, &Source, true);
        const std::vector<uint32_t> Written = PixelsOf(Target);
        Target.Fill(Clean);
        Differing(Written, Target, Target.TakeChanged());
        EXPECT_EQ(PixelsOf(Target), std::vector<uint32_t>(Written.size(), Clean)) << "frame " << Frame;
    }
}

// Bands of 10 rows; the draws of each case lie apart within one or two of them, so that the bands' boxes
// hold more pixels than the draws and the refill goes by the draws.
const TRefillCase RefillCases[] = {
    {"LettersWithGapsBetween", {{0, 1, 16, 4}, {20, 1, 36, 4}, {40, 2, 48, 5}}},
    {"NarrowLettersApart", {{3, 0, 8, 3}, {20, 5, 21, 8}, {30, 7, 38, 10}}},
    {"LettersPiledOnOneAnother",
     {{5, 2, 17, 5}, {6, 3, 18, 6}, {5, 2, 17, 5}, {9, 2, 12, 4}, {40, 0, 44, 3}}},
    {"LetterAtTheRightEdge", {{0, 0, 4, 3}, {40, 4, 48, 7}, {44, 12, 48, 15}, {0, 16, 4, 19}}},
    {"LetterCutByTheRightEdge", {{0, 0, 4, 3}, {38, 4, 58, 7}}},
    {"DrawWiderThanALetter", {{0, 0, 4, 3}, {10, 4, 30, 7}, {27, 13, 47, 16}, {0, 17, 2, 19}}},
    {"LettersAcrossABandEdge", {{0, 8, 16, 11}, {30, 9, 34, 12}}},
};

INSTANTIATE_TEST_SUITE_P(Draws, LetterRefill, testing::ValuesIn(RefillCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A surface of 16 bands of 10 rows: draws far apart in height are reported, and refilled, apart, and a
// draw across a band edge as its part in each band.
TEST(ChangedRectangles, KeepDrawsInDifferentBandsApart) {
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target(Device);
    Target.SetSize(40, 160);
    Target.Fill(Clean);
    Target.TakeChanged();
    Target.Draw(0, 0, {0, 0, 4, 3}, &Source, false);
    Target.Draw(30, 150, {0, 0, 4, 3}, &Source, false);
    Target.Draw(20, 78, {0, 0, 4, 3}, &Source, false);
    const std::vector<TEdges> Written{{0, 0, 4, 3}, {20, 78, 24, 80}, {20, 80, 24, 81}, {30, 150, 34, 153}};
    EXPECT_EQ(AsList(Target.TakeChanged()), Written) << "the draws, not the box around them";

    const std::vector<uint32_t> Before = PixelsOf(Target);
    Target.Fill(Clean);
    const TChangedRects Refilled = Target.TakeChanged();
    EXPECT_EQ(AsList(Refilled), Written) << "the refill writes just where the draws went";
    EXPECT_EQ(Differing(Before, Target, Refilled), 3 * 4 * 3);
    EXPECT_EQ(PixelsOf(Target), std::vector<uint32_t>(Before.size(), Clean));
}

// A script of every effect kind, the lines one after another as the window's presses add them.
struct TScriptLine {
    int32_t X, Y;
    const char* Text;
    uint8_t Effect, Successor;
};
const TScriptLine Script[] = {{16, 0, "Drop", 6, 12},   {16, 32, "Grow", 4, 12},    {16, 64, "Shrink", 5, 12},
                              {16, 96, "Type", 1, 12},  {64, 128, "Ran dom", 8, 9}, {352, 160, "Fade", 2, 11},
                              {224, 192, "Rise", 7, 10}};

// The window's frame over the script: between any two consecutive frames, every pixel that differs lies
// in what the second frame reports as changed.
TEST(ChangedRectangle, CoversEveryPixelThatDiffersFromTheLastFrame) {
    TEffectFixture Fixture(8, 16);
    TKelvraLines& Lines = *Fixture.Lines;
    TDirectDrawSurface& Back = Fixture.Target;
    int32_t Frames = 0, FramesWithChanges = 0;
    auto Frame = [&] {
        const std::vector<uint32_t> Before = PixelsOf(Back);
        Back.Fill(0);
        Lines.Update(Back);
        ++Frames;
        const TChangedRects Changed = Back.TakeChanged();
        FramesWithChanges += Differing(Before, Back, Changed) > 0;
        return Changed;
    };
    // The lines come one after another, as the window's presses add them.
    for (const TScriptLine& Line : Script) {
        Lines.Add(Line.X, Line.Y, Line.Text, Line.Effect, Line.Successor);
        for (int32_t I = 0; I < 12; ++I) Frame();
    }
    while (Lines.FCount != 0 && Frames < 5000 && !HasFailure()) Frame();
    EXPECT_EQ(Lines.FCount, 0) << "every line ended";
    EXPECT_GT(FramesWithChanges, Frames / 2) << "the script changes the picture in most frames";
    Frame(); // clears the last picture
    EXPECT_TRUE(Frame().Empty()) << "once every line has gone, a frame changes nothing";
}

// Where a frame differs told from its draws, as the library and the exporter take it, over the same
// script: every pixel that differs from the frame before lies in a rectangle handed out, also in frames
// where a pixel was set by hand after the draws (a write no draw tells).
TEST(DrawnChanges, HoldEveryPixelThatDiffersFromTheFrameBefore) {
    TEffectFixture Fixture(8, 16);
    TKelvraLines& Lines = *Fixture.Lines;
    TDirectDrawSurface& Back = Fixture.Target;
    TDrawnChanges Changes(Back);
    int32_t Frames = 0, FramesWithChanges = 0;
    // Draws a frame, and returns whether it was handed out as changing nothing.
    auto Frame = [&](bool ByHand) {
        const std::vector<uint32_t> Before = PixelsOf(Back);
        Back.Fill(0);
        Lines.Update(Back);
        if (ByHand) Back.SetPixel(Frames % Back.Width(), Frames % Back.Height(), 0x123456);
        ++Frames;
        const std::span<const TRect> Changed = Changes.Take();
        FramesWithChanges += Differing(Before, Back, Changed) > 0;
        return Changed.empty();
    };
    for (const TScriptLine& Line : Script) {
        Lines.Add(Line.X, Line.Y, Line.Text, Line.Effect, Line.Successor);
        for (int32_t I = 0; I < 12; ++I) Frame(I == 5);
    }
    while (Lines.FCount != 0 && Frames < 5000 && !HasFailure()) Frame(Frames % 97 == 0);
    EXPECT_EQ(Lines.FCount, 0) << "every line ended";
    EXPECT_GT(FramesWithChanges, Frames / 2) << "the script changes the picture in most frames";
    Frame(false); // clears the last picture
    EXPECT_TRUE(Frame(false)) << "once every line has gone, a frame changes nothing";
}

struct TBandCase {
    const char* Name;
    int32_t Height;
    friend void PrintTo(const TBandCase& C, std::ostream* Out) { *Out << C.Name; }
};

class BandLayout : public testing::TestWithParam<TBandCase> {};

// A surface as tall as any 32-bit height has bands too: none empty, each starting where the one above it
// ends, the last ending at the bottom row, and every row found in the band that holds it.
TEST_P(BandLayout, CoversEveryRowInAtMostSixteenBands) {
    const int32_t Height = GetParam().Height;
    const TSurfaceBands Bands(Height);
    ASSERT_GE(Bands.Count(), 1);
    ASSERT_LE(Bands.Count(), SurfaceBands);
    EXPECT_EQ(Bands.Top(0), 0);
    for (int32_t B = 0; B < Bands.Count(); ++B) {
        EXPECT_LT(Bands.Top(B), Bands.Bottom(B)) << "band " << B;
        if (B + 1 < Bands.Count()) {
            EXPECT_EQ(Bands.Bottom(B), Bands.Top(B + 1)) << "band " << B;
        }
        EXPECT_EQ(Bands.Of(Bands.Top(B)), B);
        EXPECT_EQ(Bands.Of(Bands.Bottom(B) - 1), B);
    }
    EXPECT_EQ(Bands.Bottom(Bands.Count() - 1), Height);
}

const TBandCase BandCases[] = {
    {"OneRow", 1},
    {"FewerRowsThanBands", 5},
    {"OneRowABand", 16},
    {"OneRowMore", 17},
    {"TheDrawingArea", 345},
    // Around 2.02 * 10^9 rows the sums of the layout passed 2^31 - 1.
    {"JustBelowWhereSumsWrapped", 2'021'161'080},
    {"JustAboveWhereSumsWrapped", 2'021'161'081},
    {"TheLargestHeight", INT32_MAX},
};
INSTANTIATE_TEST_SUITE_P(Heights, BandLayout, testing::ValuesIn(BandCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
