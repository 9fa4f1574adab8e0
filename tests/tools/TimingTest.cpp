// The pictures of an animation file in time: which frames of a show they are, when they start and how
// long they last, in milliseconds for WebP and hundredths of a second for GIF.
#include "tools/render/Timing.h" // the clock under test

#include <gtest/gtest.h> // the test framework

#include <cstdint> // frame numbers and times
#include <ostream> // a case's name in messages
#include <vector>  // the expected pictures

namespace {

struct TClockCase {
    const char* Name;
    double Rate;
    int64_t Frames;
    double Fps;
    int64_t Units, MinDelay;
    std::vector<int64_t> SampleFrames; // the frame each picture shows
    std::vector<int64_t> Delays;       // how long each lasts, in units
    friend std::ostream& operator<<(std::ostream& Out, const TClockCase& C) { return Out << C.Name; }
};

class Clock : public testing::TestWithParam<TClockCase> {};

TEST_P(Clock, TakesTheFramesOnScreenAtEachPicturesTimeAndLastsAsLongAsTheShow) {
    const TClockCase& C = GetParam();
    const Timing::TSampleClock Clock(C.Rate, C.Frames, C.Fps, C.Units, C.MinDelay);
    std::vector<int64_t> Frames, Delays;
    int64_t Total = 0;
    for (int64_t K = 1; K <= Clock.Samples(); ++K) {
        Frames.push_back(Clock.SampleFrame(K));
        Delays.push_back(Clock.Delay(K));
        EXPECT_EQ(Clock.SampleStart(K), Total) << "picture " << K << " starts where the one before ends";
        Total += Clock.Delay(K);
    }
    EXPECT_EQ(Frames, C.SampleFrames);
    EXPECT_EQ(Delays, C.Delays);
    EXPECT_EQ(Total, Clock.End());
}

// clang-format off
const TClockCase ClockCases[] = {
    // Each frame starts at the first millisecond not before its time: no frame shows early, none drifts.
    {"WebPAt60Hz", 60, 7, 60, 1000, 1, {1, 2, 3, 4, 5, 6, 7}, {17, 17, 16, 17, 17, 16, 17}},
    {"WebPAt144Hz", 144, 4, 144, 1000, 1, {1, 2, 3, 4}, {7, 7, 7, 7}},
    {"WebPAt50HzIsExact", 50, 3, 50, 1000, 1, {1, 2, 3}, {20, 20, 20}},
    // Fewer pictures than frames: each the frame on screen at its time, in real time.
    {"WebPAt15PicturesOf60Hz", 60, 8, 15, 1000, 1, {1, 5}, {67, 67}},
    // A GIF at 60 Hz: 50 pictures a second, 2 hundredths each; the sixth frame of each tenth of a second
    // is never on screen at a picture's time.
    {"GifAt60Hz", 60, 7, 50, 100, 2, {1, 2, 3, 4, 5, 7}, {2, 2, 2, 2, 2, 2}},
    // 9 frames last 15 hundredths: a last picture of 1 would play as 10, so the one before takes it.
    {"GifAt60HzWithAnOddEnd", 60, 9, 50, 100, 2, {1, 2, 3, 4, 5, 7, 8}, {2, 2, 2, 2, 2, 2, 3}},
    // At 50 Hz and below every frame is a picture, started at its own time.
    {"GifAt30Hz", 30, 4, 30, 100, 2, {1, 2, 3, 4}, {4, 3, 3, 4}},
    {"GifAt25Hz", 25, 3, 25, 100, 2, {1, 2, 3}, {4, 4, 4}},
    {"OneFrame", 60, 1, 50, 100, 2, {1}, {2}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Timing, Clock, testing::ValuesIn(ClockCases),
                         [](const testing::TestParamInfo<TClockCase>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
