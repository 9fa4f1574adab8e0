// The exporter's stage: the drawing area without a window, the seeded random picks, and the one loop
// that plays a scene on it frame by frame, as the window's frame handler does.
#pragma once

#include "effects/KelvraRandom.h"             // the seeded generator and the seam it is installed through
#include "platform/surfaces/DrawnChanges.h" // where a frame differs from the one before, from its draws
#include "scene/Scene.h"                      // scenes, their player and the frame loop every player shares

#include <cstdint>    // frame numbers and seeds, INT64_MAX
#include <functional> // what is done with each frame
#include <span>       // where a frame changed
#include <vector>     // where either of a transparent show's plays changed

namespace Stage {

// The seed of the random effects when none is given.
constexpr uint32_t DefaultSeed = 1251;

// Installs a freshly seeded generator in Lines for one play, and puts the standard one back afterwards.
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

// What is done with frame Frame (from 1) once it is drawn on Back; Changed holds every pixel of Back that
// differs from the frame before (the whole area in frame 1), in rectangles that may overlap.
using TSeen =
    std::function<void(int64_t Frame, const TDirectDrawSurface& Back, std::span<const TRect> Changed)>;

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
    // timed line started and none running) or AtMost frames are drawn. Returns the number of frames drawn.
    int64_t Play(uint32_t Seed, int64_t Frames, const TSeen& Seen, int64_t AtMost = INT64_MAX);
    // Whether the show played here has ended: every timed line started and none running.
    bool Ended() const { return FShow.Ended(); }
    // The show's player, which counts its timed lines at the stage's rate.
    const TScenePlayer& Player() const { return *FShow.Player(); }
    // The letter metrics of the strip loaded.
    const TKelvraContext& Context() const { return FShow.Lines().Context(); }

private:
    friend class TStagePlay;
    // Declared first, so that the surfaces made on its device go before it.
    THeadlessDXDraw FDXDraw;
    TDirectDrawSurface FBack;
    TDrawnChanges FChanges{FBack};
    TShow FShow;
};

// One play of TStage::Play, a frame at a time, so that two stages can be played side by side.
class TStagePlay {
public:
    TStagePlay(TStage& Stage, uint32_t Seed);
    // Draws the next frame, or returns false once Frames are drawn (0: once the show has ended or AtMost
    // frames are drawn).
    bool Next(int64_t Frames, int64_t AtMost = INT64_MAX);
    int64_t Frame() const { return FFrame; }
    const TDirectDrawSurface& Back() const { return FStage.FBack; }
    // Every pixel of Back that differs from the frame before (the whole area in frame 1).
    std::span<const TRect> Changed() const { return FChanged; }

private:
    TStage& FStage;
    TSeededPlay FSeeded;
    std::span<const TRect> FChanged;
    TRect FWhole;
    int64_t FFrame = 0;
};

// A show that has not ended within its last line's start and a day more at its rate: it is not played
// further to find its length (a move from two billion pixels away would take hours of counting).
struct TEndless {
    int64_t Counted; // the frames played
};

// The most frames counted for a show's length: its last line's start frame, and a day at its rate.
int64_t LengthBound(const TScenePlayer& Player);

// The length of a show when none is given: until every line has ended, plus one second's frames.
// Counted is told of each frame played. Throws TEndless beyond LengthBound.
int64_t DefaultLength(TStage& Stage, uint32_t Seed,
                      const std::function<void(int64_t Frame)>& Counted = nullptr);

// Plays a scene as TStage::Play does on two stages of it, OverBlack (its background black) and OverWhite
// (white), frame by frame, and hands Seen each frame solved from the two (Unmixed, scene/Transparency.h),
// as the writers take a transparent show's frames (see Writers.h), and where either play changed.
// Returns the number of frames drawn.
int64_t PlayTransparent(TStage& OverBlack, TStage& OverWhite, uint32_t Seed, int64_t Frames,
                        const TSeen& Seen);

} // namespace Stage
