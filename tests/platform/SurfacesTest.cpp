// The point draw's clipping and colour key, and the device's hold on its surfaces.
#include "platform/surfaces/Surfaces.h"

#include <gtest/gtest.h> // the test framework

#include <cstdint> // std::uintptr_t, the address of the pixels
#include <memory>  // devices made and dropped in turn
#include <set>     // the versions seen so far
#include <utility> // std::as_const, the read-only view of the pixels

namespace {

// A 4 × 3 source whose pixel (x, y) is 0x100 * (y + 1) + x + 1, with one transparent pixel at (1, 1).
TDirectDrawSurface MakeSource(TDirectDraw& Device) {
    TDirectDrawSurface Source(Device);
    Source.SetSize(4, 3);
    // All twelve values differ and none is 0, from 0x101 at (0, 0) to 0x304 at (3, 2), so a pixel
    // copied from the wrong place shows up in a comparison.
    for (int32_t Y = 0; Y < 3; ++Y)
        for (int32_t X = 0; X < 4; ++X) Source.SetPixel(X, Y, 0x100 * (Y + 1) + X + 1);
    Source.SetPixel(1, 1, 0);
    // The surface stays tied to Device, so a caller must keep the device alive for as long as it
    // needs the pixels.
    return Source;
}

struct TPointDrawCase {
    const char* Name;
    // Where Src's top-left corner would land on the target before clipping; negative values push
    // it over the left or top edge.
    int32_t X, Y;
    // Right and bottom are exclusive, and the rectangle may reach beyond the source surface.
    TRect Src;
    // The target rectangle that must receive source pixels; every other pixel stays as it was.
    TRect Expected;
    // The source pixel that lands on Expected's top-left corner.
    int32_t SourceLeft, SourceTop;
    friend void PrintTo(const TPointDrawCase& C, std::ostream* Out) { *Out << C.Name; }
};

class PointDraw : public testing::TestWithParam<TPointDrawCase> {};

// Checks all 30 target pixels, so it notices a source pixel that is missing as well as one written
// outside the expected rectangle.
TEST_P(PointDraw, CopiesExactlyTheClippedPixels) {
    const TPointDrawCase& C = GetParam();
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target(Device);
    Target.SetSize(6, 5);
    // This value occurs nowhere in the source, so an untouched pixel cannot pass for a copied one.
    Target.Fill(0xABCDEF);
    Target.Draw(C.X, C.Y, C.Src, &Source, true);
    for (int32_t Y = 0; Y < 5; ++Y)
        for (int32_t X = 0; X < 6; ++X) {
            // The bounds are half-open: an expected rectangle of {0, 0, 0, 0} holds no pixel, and
            // the whole target must then keep its background.
            const bool Inside =
                X >= C.Expected.Left && X < C.Expected.Right && Y >= C.Expected.Top && Y < C.Expected.Bottom;
            uint32_t Want = 0xABCDEF;
            if (Inside) {
                // In CutAtLeftEdge, target pixel (1, 2) maps to source pixel (2 + 1 - 0, 0 + 2 -
                // 0) = (3, 2), which is 0x304.
                const uint32_t S =
                    Source.Pixel(C.SourceLeft + X - C.Expected.Left, C.SourceTop + Y - C.Expected.Top);
                Want = S ? S : 0xABCDEF;
            }
            EXPECT_EQ(Target.Pixel(X, Y), Want) << "at " << X << "," << Y;
        }
}

// Cutting the source moves the target corner too: with Src from -2 to 2 drawn at 0, the two
// columns outside the source are skipped and source column 0 lands on target column 2.
const TPointDrawCase PointDrawCases[] = {
    {"WholeSourceInside", 1, 1, {0, 0, 4, 3}, {1, 1, 5, 4}, 0, 0},
    {"SubRectangle", 0, 0, {1, 1, 3, 3}, {0, 0, 2, 2}, 1, 1},
    {"CutAtLeftEdge", -2, 0, {0, 0, 4, 3}, {0, 0, 2, 3}, 2, 0},
    {"CutAtTopEdge", 0, -1, {0, 0, 4, 3}, {0, 0, 4, 2}, 0, 1},
    {"CutAtRightEdge", 4, 0, {0, 0, 4, 3}, {4, 0, 6, 3}, 0, 0},
    {"CutAtBottomEdge", 0, 3, {0, 0, 4, 3}, {0, 3, 4, 5}, 0, 0},
    {"SourceLeftOfSourceSurface", 0, 0, {-2, 0, 2, 3}, {2, 0, 4, 3}, 0, 0},
    {"SourceRightOfSourceSurface", 0, 0, {2, 0, 6, 3}, {0, 0, 2, 3}, 2, 0},
    {"SourceWhollyLeftOfSource", 0, 0, {-8, 0, -4, 3}, {0, 0, 0, 0}, 0, 0},
    {"SourceEndingAtZero", 0, 0, {-4, 0, 0, 3}, {0, 0, 0, 0}, 0, 0},
    {"WhollyOffTargetRight", 6, 0, {0, 0, 4, 3}, {0, 0, 0, 0}, 0, 0},
    {"WhollyAboveTarget", 0, -3, {0, 0, 4, 3}, {0, 0, 0, 0}, 0, 0},
    {"EmptySource", 1, 1, {2, 2, 2, 3}, {0, 0, 0, 0}, 0, 0},
    {"CutOnEverySide", -1, -1, {0, 0, 4, 3}, {0, 0, 3, 2}, 1, 1},
};
// The case names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Clipping, PointDraw, testing::ValuesIn(PointDrawCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The source's 0 at (1, 1) must replace the background 7, where a transparent draw would leave the
// 7 standing.
TEST(PointDrawFlags, WithoutTransparencyZeroIsCopiedToo) {
    TDirectDraw Device;
    const TDirectDrawSurface Source = MakeSource(Device);
    TDirectDrawSurface Target(Device);
    Target.SetSize(4, 3);
    Target.Fill(7);
    Target.Draw(0, 0, {0, 0, 4, 3}, &Source, false);
    EXPECT_EQ(Target.Pixel(1, 1), 0u);
    EXPECT_EQ(Target.Pixel(0, 0), 0x101u);
}

// Covers a null source, a source without pixels and a target without pixels; the first two must
// leave the 5s alone, the last only has to return.
TEST(PointDrawFlags, NoSourceOrEmptySurfacesDrawNothing) {
    TDirectDraw Device;
    TDirectDrawSurface Empty(Device);
    TDirectDrawSurface Target(Device);
    Target.SetSize(2, 2);
    Target.Fill(5);
    Target.Draw(0, 0, {0, 0, 2, 2}, nullptr, true);
    Target.Draw(0, 0, {0, 0, 2, 2}, &Empty, true);
    Empty.Draw(0, 0, {0, 0, 2, 2}, &Target, true);
    EXPECT_EQ(Target.Pixel(0, 0), 5u);
    EXPECT_EQ(Target.Pixel(1, 1), 5u);
}

TEST(Surface, SizingClearsAndNonPositiveSizesHoldNoPixels) {
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    Surface.SetSize(3, 2);
    Surface.Fill(9);
    // Pixel (1, 1) lies inside both sizes, so a 9 left over from the larger surface would be seen.
    Surface.SetSize(2, 2);
    EXPECT_EQ(Surface.Pixel(1, 1), 0u);
    Surface.SetSize(0, 5);
    EXPECT_FALSE(Surface.HasPixels());
    EXPECT_EQ(Surface.Width(), 0);
    Surface.SetSize(5, -1);
    EXPECT_FALSE(Surface.HasPixels());
}

TEST(Surface, PixelsStartOnACacheLine) {
    TDirectDraw Device;
    // At four bytes a pixel, rows of 4 bytes, exactly 64 bytes and 2692 bytes, the last no
    // multiple of 64.
    for (const int32_t Width : {1, 16, 673}) {
        TDirectDrawSurface Surface(Device);
        Surface.SetSize(Width, 3);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(std::as_const(Surface).Bits()) % 64, 0u)
            << Width << " wide";
    }
}

TEST(Surface, FailedAllocationRaisesTheSurfaceError) {
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    // The count starts here: sizing to 2 × 2 is the first allocation and succeeds, sizing to 3 × 3
    // is the second and throws.
    Device.FailAllocation(2);
    Surface.SetSize(2, 2);
    try {
        Surface.SetSize(3, 3);
        FAIL() << "the second allocation must fail";
    } catch (const EDirectDrawSurfaceError& Error) {
        EXPECT_STREQ(Error.what(), "Surface cannot be made");
    }
    // The earlier 2 × 2 pixels are gone as well, and the failure happens once: the next attempt at
    // the same size succeeds.
    EXPECT_FALSE(Surface.HasPixels());
    Surface.SetSize(3, 3);
    EXPECT_TRUE(Surface.HasPixels());
}

TEST(Device, GoingAwayDetachesItsSurfaces) {
    auto Device = std::make_unique<TDirectDraw>();
    TDirectDrawSurface Surface(*Device);
    Surface.SetSize(4, 4);
    {
        // Moving registers the new surface while the moved-from one stays registered, hence two
        // until the block ends.
        TDirectDrawSurface Moved = std::move(Surface);
        EXPECT_EQ(Device->SurfaceCount(), 2);
    }
    EXPECT_EQ(Device->SurfaceCount(), 1);
    // A moved-from surface can be sized again, which gives it pixels to lose when the device goes.
    Surface.SetSize(4, 4);
    // The device is destroyed before its surface here; the surface must drop its pixels and refuse
    // a new size rather than reach for the device.
    Device.reset();
    EXPECT_FALSE(Surface.HasPixels());
    EXPECT_THROW(Surface.SetSize(1, 1), EDirectDrawSurfaceError);
}

// Each device hands out the versions of its own surfaces, so that shows on threads of their own share
// nothing as they draw: still no two surfaces of any devices, living side by side or one after another,
// may ever hold the same version, or a draw log would take one source's pixels for another's.
TEST(Device, VersionsOfItsSurfacesAreNoOtherDevicesOrSurfaces) {
    std::set<uint64_t> Seen;
    const auto New = [&](const TDirectDrawSurface& Surface) {
        EXPECT_TRUE(Seen.insert(Surface.Version()).second) << "version " << Surface.Version() << " again";
    };
    TDirectDraw Kept;
    TDirectDrawSurface OnKept(Kept);
    for (int32_t Round = 0; Round < 3; ++Round) {
        auto Device = std::make_unique<TDirectDraw>();
        TDirectDrawSurface A(*Device), B(*Device);
        New(A), New(B);
        for (TDirectDrawSurface* Surface : {&A, &B, &OnKept}) {
            Surface->SetSize(2, 2);
            New(*Surface);
        }
        for (TDirectDrawSurface* Surface : {&A, &B, &OnKept}) {
            Surface->Fill(0x10);
            New(*Surface);
            Surface->Draw(0, 0, {0, 0, 2, 2}, Surface == &A ? &B : &A, false);
            New(*Surface);
            Surface->SetPixel(0, 0, 1);
            New(*Surface);
        }
        TDirectDrawSurface Moved(std::move(A));
        New(Moved);
    }
}

} // namespace
