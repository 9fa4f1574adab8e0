// The one headless show: a scene played without a window, on a canvas of its own, with seeded random picks,
// a transparent scene's two plays and the frame solved from them, and where each frame changed. The
// exporter, the library, the benchmarks and the tests play scenes through it.
#pragma once

#include "Scene.h"                      // the scene and the show (TShow) played on the canvas
#include "effects/KelvraRandom.h"       // the seeded generator each play draws its picks from
#include "platform/surfaces/Surfaces.h" // the canvas's surfaces and their changed rectangles

#include <cstdint>    // frames, seeds and pixels
#include <functional> // what is told of each frame counted
#include <memory>     // the plays, each on its own device
#include <optional>   // the play over white, in a transparent show only
#include <span>       // where a frame changed
#include <vector>     // the rectangles where a frame changed

// The seed of the random effects when none is given, the same in the exporter and the library.
constexpr uint32_t DefaultShowSeed = 1251;
// The refresh rate a show's timed lines are counted at when none is given.
constexpr double DefaultShowRate = 60;
// The highest rate a show is counted at: beyond any display's, and a bound on the frames a show asks for.
constexpr double MaxShowRate = 1000;

// How a transparent show's solved pixels are stored (see Unmix): the exporter's writers take the top byte
// as how little of the pixel shows; the library hands out 0xAARRGGBB, A how much of it shows.
enum class TSolvedForm : uint32_t { Clearness = 0, Alpha = 0xFF000000u };

class THeadlessShow {
public:
    // Loads the scene's font (throws what the line manager throws); its timed lines are counted at Rate
    // (throws std::invalid_argument unless finite and above 0). Transparent plays it over black and over
    // white side by side and solves each frame from the two, in Form. The show starts at frame 0, seeded
    // with DefaultShowSeed, its first line added unless it has a time.
    THeadlessShow(const TScene& Scene, double Rate = DefaultShowRate, bool Transparent = false,
                  TSolvedForm Form = TSolvedForm::Clearness);
    ~THeadlessShow();
    // The random sources are installed in the plays by address.
    THeadlessShow(const THeadlessShow&) = delete;
    THeadlessShow& operator=(const THeadlessShow&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    double Rate() const { return FRate; }
    bool Transparent() const { return FWhite != nullptr; }
    // The scene as played over black for a transparent show (its own background otherwise).
    const TScene& Scene() const;
    const TScenePlayer& Player() const;
    // The letter metrics of the font loaded.
    const TKelvraContext& Context() const;

    // The seed of the random picks: set here, they are drawn from a generator seeded with it from now on,
    // and again from each Start.
    uint32_t Seed() const { return FSeed; }
    void SetSeed(uint32_t Seed);
    // Counts the timed lines at Rate from now on, and starts again (throws std::invalid_argument unless
    // Rate is finite and above 0; the show is left as it was).
    void SetRate(double Rate);

    // Back to frame 0 as the show was opened: the lines running go, the picks are seeded afresh with
    // Seed(), and the first line is added unless it has a time.
    void Start();
    // Draws the next frame. An exception from one play ends its frame there; the other still draws its
    // frame, so that the two stay alike, and the first failure is thrown.
    void Frame();
    // The frames drawn since the last Start: 0 before the first.
    int64_t FrameNumber() const { return FFrame; }
    // Plays to frame Target as playing from the start draws it: on from here when Target is not behind,
    // else from a new Start (the lines added by hand since are not played again). Target 0 is a Start.
    void Seek(int64_t Target);
    // Whether every timed line has started and none is running any more.
    bool Ended() const;

    // Starts a line by hand, in both plays of a transparent show, as the window's buttons do: its Text in
    // the show's letters. On failure nothing is started.
    void AddLine(const TSceneLine& Line);
    // The same with Line's Source, a text in UTF-8, drawn as a scene's own lines are: refused as the scene
    // reader refuses a text (ESceneError, "cause" without a place), and with a font its characters drawn
    // from the show's font, those new to the show given cells of their own while the strip has room.
    void AddText(TSceneLine Line);
    // Ends every line running; the timed lines still to come start when due.
    void Clear();
    // The show itself, over black in a transparent one: its texts are added there (see AddLine).
    TShow& Played();
    const TShow& Played() const;

    // The frame drawn last: the back surface (0x00RRGGBB), or a transparent show's solved pixels.
    const TDirectDrawSurface& Canvas() const;
    // Rectangles holding every pixel of the canvas that differs from the frame before, told from the two
    // frames' draws (they may overlap): the whole canvas in the first frame after a Start or a Seek, and
    // after RepaintNext. Valid until the next frame.
    std::span<const TRect> Changed() const { return FChanged; }
    // Has the next frame count as changed everywhere, for a picture of the frame before that is lost.
    void RepaintNext() { FWhole = true; }

private:
    struct TPlay;
    std::unique_ptr<TPlay> FBlack, FWhite;
    // With a font, the show's alphabet, which texts added by hand extend.
    std::optional<TSceneTypeface> FTypeface;
    THeadlessDXDraw FSolvedDXDraw;
    TDirectDrawSurface FSolved;
    TSolvedForm FForm;
    double FRate;
    uint32_t FSeed = DefaultShowSeed;
    int64_t FFrame = 0;
    bool FWhole = true; // the next frame is new everywhere
    std::vector<TRect> FChanged;
};

// A show that has not ended within its last line's start and a day more at its rate: it is not played
// further to find its length (a move from two billion pixels away would take hours of counting).
struct TEndless {
    int64_t Counted; // the frames played
};

// The most frames counted for a show's length: its last line's start frame, and a day at its rate.
int64_t LengthBound(const TScenePlayer& Player);

// The length of a show when none is given, the frames kelvra-render writes by default: the scene's
// length, round(length x rate) frames (at least 1), when it gives one; otherwise played from its start with
// its seed until every line has ended or is held for ever, plus one second's frames (the durations, holds
// and untils of its lines are played with it). Counted is told of each frame played. Throws TEndless
// beyond LengthBound. Show is left at the frame its lines ended in, or as it was with a length; a
// transparent one is counted on a play of its own over black (the two plays end alike) and left as it was.
int64_t DefaultLength(THeadlessShow& Show, const std::function<void(int64_t Frame)>& Counted = nullptr);
