// The box around a frame's changes (kelvra_show_changed): every pixel that differs from the frame before
// lies inside it, and it is the whole canvas wherever the frame before is not the caller's to compare with.
#include "kelvra/kelvra.h" // the interface under test

#include <gtest/gtest.h> // the test framework

#include <array>   // the box
#include <cstdint> // pixels
#include <memory>  // the show freed however a test ends
#include <vector>  // frames

namespace {

using TShowPtr = std::unique_ptr<kelvra_show, decltype(&kelvra_show_free)>;

struct TBox {
    int32_t Left, Top, Right, Bottom;
};

TBox BoxOf(kelvra_show* Show) {
    std::array<int32_t, 4> Box{-1, -1, -1, -1};
    EXPECT_EQ(kelvra_show_changed(Show, Box.data()), KELVRA_OK);
    return {Box[0], Box[1], Box[2], Box[3]};
}

// What happens to the show before a frame, and whether that frame's box must be the whole canvas.
struct TStep {
    const char* Name;
    void (*Before)(kelvra_show*);
    bool Whole;
};

const TStep Steps[] = {
    {"NextFrame", [](kelvra_show*) {}, false},
    {"AfterSeekAhead", [](kelvra_show* Show) { kelvra_show_seek(Show, kelvra_show_position(Show) + 40); },
     true},
    {"AfterSeekBack", [](kelvra_show* Show) { kelvra_show_seek(Show, kelvra_show_position(Show) - 30); },
     true},
    {"AfterRepaint", [](kelvra_show* Show) { kelvra_show_repaint(Show); }, true},
    {"AfterStart", [](kelvra_show* Show) { kelvra_show_start(Show); }, true},
};

class ChangedBox : public testing::TestWithParam<TStep> {};

// Over the built-in show's first 1200 frames (every line arriving, some leaving), with the step before
// every 50th frame.
TEST_P(ChangedBox, HoldsEveryChangedPixel) {
    const TStep& Step = GetParam();
    const TShowPtr Show(kelvra_show_open_builtin(KELVRA_FONT_BMP), kelvra_show_free);
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    const int Width = kelvra_show_width(Show.get()), Height = kelvra_show_height(Show.get());
    std::vector<uint32_t> Before(std::size_t(Width) * Height), Now(Before.size());
    for (int Frame = 1; Frame <= 1200; ++Frame) {
        const bool Stepped = Frame % 50 == 0;
        if (Stepped) Step.Before(Show.get());
        ASSERT_EQ(
            kelvra_show_frame(Show.get(), reinterpret_cast<uint8_t*>(Now.data()), Width, Height, Width * 4),
            KELVRA_OK);
        const TBox Box = BoxOf(Show.get());
        if (Frame == 1 || (Stepped && Step.Whole)) {
            EXPECT_EQ(Box.Left, 0) << "frame " << Frame;
            EXPECT_EQ(Box.Top, 0) << "frame " << Frame;
            EXPECT_EQ(Box.Right, Width) << "frame " << Frame;
            EXPECT_EQ(Box.Bottom, Height) << "frame " << Frame;
        } else {
            for (int Y = 0; Y < Height; ++Y)
                for (int X = 0; X < Width; ++X) {
                    const std::size_t At = std::size_t(Y) * Width + X;
                    if (Now[At] == Before[At]) continue;
                    ASSERT_TRUE(X >= Box.Left && X < Box.Right && Y >= Box.Top && Y < Box.Bottom)
                        << "frame " << Frame << ": pixel " << X << ", " << Y << " changed outside "
                        << Box.Left << ", " << Box.Top << " to " << Box.Right << ", " << Box.Bottom;
                }
        }
        Before.swap(Now);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ChangedBox, testing::ValuesIn(Steps),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ChangedBoxArguments, ANullShowOrBoxIsRefused) {
    std::array<int32_t, 4> Box{};
    EXPECT_EQ(kelvra_show_changed(nullptr, Box.data()), KELVRA_BAD_ARGUMENT);
    const TShowPtr Show(kelvra_show_open_builtin(KELVRA_FONT_BMP), kelvra_show_free);
    ASSERT_NE(Show, nullptr) << kelvra_last_error();
    EXPECT_EQ(kelvra_show_changed(Show.get(), nullptr), KELVRA_BAD_ARGUMENT);
    EXPECT_STREQ(kelvra_last_error(), "kelvra_show_changed: error: the box is null");
}

} // namespace
