// The device pixels a rectangle of the surface reaches: exactly the rectangle, clipped, one to one; its
// replicas and the blends beside them, and a pixel more at most on each side, otherwise.
#include "platform/surfaces/DeviceScale.h"

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::max, std::min: the box around the pixels reached
#include <cstdint>   // sizes and pixel values
#include <string>    // row names and readable rectangles
#include <vector>    // the surface's and the device's pixels

namespace {

constexpr int32_t Width = 10, Height = 8;

std::string Text(const TRect& R) {
    return '{' + std::to_string(R.Left) + ", " + std::to_string(R.Top) + ", " + std::to_string(R.Right) +
           ", " + std::to_string(R.Bottom) + '}';
}

struct TDeviceRectCase {
    std::string Name;
    int32_t DeviceWidth, DeviceHeight, Whole; // of a surface of Width × Height
    TRect Surface;
    int32_t Slack; // device pixels beyond those reached that DeviceRect may hold on each side
};

class DeviceRectTest : public testing::TestWithParam<TDeviceRectCase> {};

// Renders a surface that is white inside the case's rectangle and black elsewhere: the device pixels
// that are not black are those the rectangle reaches.
TEST_P(DeviceRectTest, HoldsThePixelsTheRectangleReaches) {
    const TDeviceRectCase& C = GetParam();
    const TDeviceScale Scale(Width, Height, C.DeviceWidth, C.DeviceHeight, C.Whole);
    std::vector<uint32_t> Surface(Width * Height, 0xFF000000u);
    for (int32_t Y = std::max(0, C.Surface.Top); Y < std::min(Height, C.Surface.Bottom); ++Y)
        for (int32_t X = std::max(0, C.Surface.Left); X < std::min(Width, C.Surface.Right); ++X)
            Surface[Y * Width + X] = 0xFFFFFFFFu;
    std::vector<uint32_t> Device(C.DeviceWidth * C.DeviceHeight);
    Scale.Render({0, 0, C.DeviceWidth, C.DeviceHeight}, Surface.data(), Device.data(), C.DeviceWidth);
    TRect Reached{C.DeviceWidth, C.DeviceHeight, 0, 0};
    for (int32_t Y = 0; Y < C.DeviceHeight; ++Y)
        for (int32_t X = 0; X < C.DeviceWidth; ++X)
            if (Device[Y * C.DeviceWidth + X] != 0xFF000000u)
                Reached = {std::min(Reached.Left, X), std::min(Reached.Top, Y),
                           std::max(Reached.Right, X + 1), std::max(Reached.Bottom, Y + 1)};

    const TRect D = Scale.DeviceRect(C.Surface);
    if (Reached.Empty()) {
        EXPECT_TRUE(D.Empty()) << Text(D) << " for " << Text(C.Surface) << ", which reaches no pixel";
        return;
    }
    EXPECT_TRUE(D.Left <= Reached.Left && D.Top <= Reached.Top && D.Right >= Reached.Right &&
                D.Bottom >= Reached.Bottom)
        << Text(D) << " leaves out some of " << Text(Reached);
    EXPECT_TRUE(Reached.Left - D.Left <= C.Slack && Reached.Top - D.Top <= C.Slack &&
                D.Right - Reached.Right <= C.Slack && D.Bottom - Reached.Bottom <= C.Slack)
        << Text(D) << " reaches further than " << C.Slack << " past " << Text(Reached);
}

const TDeviceRectCase Cases[] = {
    {"OneToOneInside", Width, Height, 1, {2, 3, 5, 7}, 0},
    {"OneToOneWhole", Width, Height, 1, {0, 0, Width, Height}, 0},
    {"OneToOnePastEveryEdge", Width, Height, 1, {-3, -2, 14, 9}, 0},
    {"OneToOneAtTheCorner", Width, Height, 1, {9, 7, 10, 8}, 0},
    {"OneToOneEmpty", Width, Height, 1, {4, 4, 4, 6}, 0},
    {"OneToOneWhollyOutside", Width, Height, 1, {12, 9, 15, 11}, 0},
    {"ReplicatedTwice", 2 * Width, 2 * Height, 2, {1, 1, 3, 3}, 1},
    {"ReplicatedPastTheRightEdge", 2 * Width, 2 * Height, 2, {8, 6, 12, 8}, 1},
    {"BlendedAtOneAndAHalf", 15, 12, 2, {3, 2, 6, 5}, 1},
};

INSTANTIATE_TEST_SUITE_P(Scales, DeviceRectTest, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TDeviceRectCase>& Info) { return Info.param.Name; });

} // namespace
