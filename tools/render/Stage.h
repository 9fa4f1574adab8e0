// The exporter's stage: the one headless show (scene/HeadlessShow.h) as the exporter plays it, frame by
// frame from its start with a seed, and the length of a show when none is given.
#pragma once

#include "scene/HeadlessShow.h" // the show played without a window, its seeded picks and its length

#include <cstdint>    // frame numbers and seeds, INT64_MAX
#include <functional> // what is done with each frame
#include <span>       // where a frame changed

namespace Stage {

// The seed of the random effects when none is given.
constexpr uint32_t DefaultSeed = DefaultShowSeed;

// Installs a freshly seeded generator in Lines for one play, and puts the standard one back afterwards:
// for the pictures, which play lines of their own on a manager of their own.
class TSeededPlay {
public:
    TSeededPlay(TKelvraLines& Lines, uint32_t Seed) : FLines(Lines), FRandom(Seed) {
        FLines.SetRandom(&FRandom);
    }
    ~TSeededPlay() { FLines.SetRandom(nullptr); }
    TSeededPlay(const TSeededPlay&) = delete;
    TSeededPlay& operator=(const TSeededPlay&) = delete;

private:
    TKelvraLines& FLines;
    TSeededRandom FRandom;
};

// What is done with frame Frame (from 1) once it is drawn on Back (for a transparent show, the pixels
// solved from its two plays, as the writers take them); Changed holds every pixel of Back that differs
// from the frame before (the whole area in frame 1), in rectangles that may overlap.
using TSeen =
    std::function<void(int64_t Frame, const TDirectDrawSurface& Back, std::span<const TRect> Changed)>;

// The scene's canvas without a window, and a show of the scene played on it by itself.
class TStage {
public:
    // Loads the scene's font (throws what the line manager throws); the timed lines are counted at Rate.
    // Transparent plays it over black and over white and hands out the frames solved from the two.
    TStage(const TScene& Scene, double Rate, bool Transparent = false) : FShow(Scene, Rate, Transparent) {}

    int32_t Width() const { return FShow.Width(); }
    int32_t Height() const { return FShow.Height(); }
    double Rate() const { return FShow.Rate(); }

    // Plays the scene from its start as the window does by itself, one frame at a time, with the random
    // effects seeded with Seed: Frames frames, or with Frames 0 until the show has ended (every timed line
    // started and none running) or AtMost frames are drawn. Returns the number of frames drawn.
    int64_t Play(uint32_t Seed, int64_t Frames, const TSeen& Seen, int64_t AtMost = INT64_MAX);
    // Whether the show played here has ended: every timed line started and none running.
    bool Ended() const { return FShow.Ended(); }
    // The show's player, which counts its timed lines at the stage's rate.
    const TScenePlayer& Player() const { return FShow.Player(); }
    // The letter metrics of the strip loaded.
    const TKelvraContext& Context() const { return FShow.Context(); }
    // The headless show itself.
    THeadlessShow& Show() { return FShow; }

private:
    THeadlessShow FShow;
};

// One play of TStage::Play, a frame at a time, so that two stages can be played side by side.
class TStagePlay {
public:
    TStagePlay(TStage& Stage, uint32_t Seed);
    // Draws the next frame, or returns false once Frames are drawn (0: once the show has ended or AtMost
    // frames are drawn).
    bool Next(int64_t Frames, int64_t AtMost = INT64_MAX);
    int64_t Frame() const { return FShow.FrameNumber(); }
    const TDirectDrawSurface& Back() const { return FShow.Canvas(); }
    // Every pixel of Back that differs from the frame before (the whole area in frame 1).
    std::span<const TRect> Changed() const { return FShow.Changed(); }

private:
    THeadlessShow& FShow;
};

using ::LengthBound;
using ::TEndless;

// The length of a show when none is given: until every line has ended, plus one second's frames.
// Counted is told of each frame played. Throws TEndless beyond LengthBound.
int64_t DefaultLength(TStage& Stage, uint32_t Seed,
                      const std::function<void(int64_t Frame)>& Counted = nullptr);

} // namespace Stage
