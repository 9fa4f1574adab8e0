// When the pictures of an animation file start, in the whole time units the file counts in: milliseconds
// for WebP, hundredths of a second for GIF.
#pragma once

#include <algorithm> // std::max and std::min of sample counts and frames
#include <cmath>     // std::ceil, std::floor and std::round of times
#include <cstdint>   // frame numbers and times

namespace Timing {

// Floor and ceiling of a quotient that may be a whole number but for rounding (7 / 0.07 and the like):
// such a quotient is that whole number.
inline int64_t Floor(double Exact) {
    const double Whole = std::round(Exact);
    return static_cast<int64_t>(std::abs(Exact - Whole) < 1e-6 ? Whole : std::floor(Exact));
}
inline int64_t Ceil(double Exact) {
    const double Whole = std::round(Exact);
    return static_cast<int64_t>(std::abs(Exact - Whole) < 1e-6 ? Whole : std::ceil(Exact));
}

// Picture N (from 1) of a sequence at Rate pictures a second is due at (N - 1) / Rate seconds. A file
// starts it at the first whole unit (1 / UnitsPerSecond s) not before that, so that no picture ever
// shows early and the times never drift: at 60 a second in milliseconds the pictures last 17, 17, 16, 17,
// 17, 16, ... and every third one starts exactly on time.
inline int64_t Start(int64_t N, double Rate, int64_t UnitsPerSecond) {
    return Ceil(double(N - 1) * double(UnitsPerSecond) / Rate);
}

// Which frames of a show become the pictures (samples) of a file, when each starts and how long it
// lasts. With Fps at or above the show's Rate every frame is a sample, started as Start says. With a
// lower Fps, sample K is taken at (K - 1) / Fps seconds, shows the frame on screen at that moment and
// starts as Start says at Fps: the file plays in real time with fewer pictures. The file lasts as long
// as the show, rounded as Start rounds; a last sample that would last less than MinDelay units is left
// out, and the one before lasts until the end.
class TSampleClock {
public:
    TSampleClock(double Rate, int64_t Frames, double Fps, int64_t UnitsPerSecond, int64_t MinDelay = 1)
        : FRate(Rate), FFps(Fps), FUnits(UnitsPerSecond), FFrames(Frames), FEveryFrame(Fps >= Rate),
          FEnd(Start(Frames + 1, Rate, UnitsPerSecond)) {
        FSamples = FEveryFrame ? Frames : std::max<int64_t>(1, Ceil(double(Frames) * Fps / Rate));
        if (FSamples > 1 && FEnd - SampleStart(FSamples) < MinDelay) --FSamples;
    }

    int64_t Samples() const { return FSamples; }
    // Where sample K (from 1) starts, in units, and which frame it shows.
    int64_t SampleStart(int64_t K) const { return Start(K, FEveryFrame ? FRate : FFps, FUnits); }
    int64_t SampleFrame(int64_t K) const {
        return FEveryFrame ? K : std::min(FFrames, Floor(double(K - 1) * FRate / FFps) + 1);
    }
    // How long sample K is shown: until the next one, the last until the end.
    int64_t Delay(int64_t K) const { return (K < FSamples ? SampleStart(K + 1) : FEnd) - SampleStart(K); }
    // The whole file's length, in units.
    int64_t End() const { return FEnd; }

private:
    double FRate;
    double FFps;
    int64_t FUnits;
    int64_t FFrames;
    bool FEveryFrame;
    int64_t FEnd;
    int64_t FSamples = 0;
};

// GIF counts delays in hundredths of a second, and browsers play a delay below 2 of them as 10: a GIF of
// more than 50 pictures a second would run slow, so it has 50 at most.
constexpr int64_t GifUnits = 100;
constexpr int64_t GifMinDelay = 2;
constexpr double GifMaxFps = double(GifUnits) / GifMinDelay;

} // namespace Timing
