// The exporter's stage: the drawing area without a window, the seeded random picks, and the one loop
// that plays a scene on it frame by frame, as the window's frame handler does.
#pragma once

#include "effects/KelvraRandom.h" // the seam the seeded generator is installed through
#include "scene/Scene.h"          // scenes, their player and the frame loop every player shares

#include <cstdint>    // frame numbers and seeds
#include <functional> // what is done with each frame
#include <random>     // std::mt19937 behind the seeded picks

namespace Stage {

// The seed of the random effects when none is given.
constexpr uint32_t DefaultSeed = 1251;

// The same picks on every run with the same seed: Randomize keeps the sequence going instead of
// re-seeding from the clock, so that the show does not depend on the time it was made.
class TSeededRandom final : public TRandomGenerator {
public:
    explicit TSeededRandom(uint32_t Seed) : FEngine(Seed) {}
    void Randomize() override {}
    int32_t Random(int32_t Range) override {
        return std::uniform_int_distribution<int32_t>(0, Range - 1)(FEngine);
    }

private:
    std::mt19937 FEngine;
};

// Installs a freshly seeded generator for one play, and puts the standard one back afterwards.
class TSeededPlay {
public:
    explicit TSeededPlay(uint32_t Seed) : FRandom(Seed) { SetKelvraRandom(&FRandom); }
    ~TSeededPlay() { SetKelvraRandom(nullptr); }
    TSeededPlay(const TSeededPlay&) = delete;
    TSeededPlay& operator=(const TSeededPlay&) = delete;

private:
    TSeededRandom FRandom;
};

// What is done with frame Frame (from 1) once it is drawn on Back; Changed holds where Back was written
// since the frame before (the whole area in frame 1).
using TSeen =
    std::function<void(int64_t Frame, const TDirectDrawSurface& Back, const TChangedRects& Changed)>;

// The scene's canvas without a window, and a show of the scene played on it by itself.
class TStage {
public:
    // Loads the scene's font (throws what the line manager throws); the timed lines are counted at Rate.
    TStage(const TScene& Scene, double Rate);

    int32_t Width() const { return FBack.Width(); }
    int32_t Height() const { return FBack.Height(); }
    double Rate() const { return FShow.Player()->Rate(); }

    // Plays the scene from its start as the window does by itself, one TShow::Frame per frame, with the
    // random effects seeded with Seed: Frames frames, or with Frames 0 until the show has ended (every
    // timed line started and none running). Returns the number of frames drawn.
    int64_t Play(uint32_t Seed, int64_t Frames, const TSeen& Seen);

private:
    // Declared first, so that the surfaces made on its device go before it.
    THeadlessDXDraw FDXDraw;
    TDirectDrawSurface FBack;
    TShow FShow;
};

// The length of a show when none is given: until every line has ended, plus one second's frames.
int64_t DefaultLength(TStage& Stage, uint32_t Seed);

} // namespace Stage
