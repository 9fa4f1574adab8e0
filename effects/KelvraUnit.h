// The text effect engine: the effect object, its eleven kinds, and the line manager that runs them.
#pragma once

#include "Ease.h"                       // how an effect given a number of frames spreads its steps
#include "platform/surfaces/Surfaces.h" // surfaces, rectangles and the drawing component's device

#include <cstdint>     // the engine's signed 32-bit pixels and 8-bit codes
#include <memory>      // effects and surfaces are owned through std::unique_ptr
#include <span>        // the rows of the table of effect codes
#include <stdexcept>   // TKelvraExc derives from std::runtime_error
#include <string>      // texts are Windows-1251 byte strings
#include <string_view> // effect names to look up
#include <type_traits> // the layout checks on TLetterData
#include <vector>      // letter records and the list of running effects

// The glyph strip holds one cell for each of the codes 33 to 254, side by side: a letter is as wide as the
// strip divided by this, the remainder dropped, and as high as the strip.
constexpr int32_t GlyphCells = 222;

class TRandomGenerator; // KelvraRandom.h: the seam the random effects draw through

// What the effects of one show share, kept by its line manager: the metrics set by the manager's
// construction from its glyph strip and drawing area, and the generator its random effects draw from.
// Each manager has its own, so that two shows in one process never see each other's.
struct TKelvraContext {
    int32_t LetterWidth = 0;            // width of one glyph cell and of one letter on every surface
    int32_t LetterHeight = 0;           // height of a glyph cell, of a line and of every effect's surface
    int32_t AreaHeight = 0;             // height of the drawing area; read by the rise-in set-up
    TRandomGenerator* Random = nullptr; // never null in a manager's context
};

// The state of one letter; what each field means depends on the effect kind.
struct TLetterData {
    int32_t Counter; // frames as the current letter of the walk (random effects: frames towards a pick)
    int32_t Delay;   // frames the current letter waits, counted with Counter; 5 for every letter
    int32_t Value;   // the animated quantity: shown flag, top edge, fade level, scale step or pick flag
    int32_t Target;  // where a move comes to rest
    int32_t Delta;   // a move's step per frame; in a random effect's first letter, the letters picked
};
static_assert(sizeof(TLetterData) == 5 * sizeof(int32_t) && std::is_standard_layout_v<TLetterData>,
              "the step routines rely on five packed signed 32-bit fields per letter");

// A rectangle worked out in 64 bits, as the engine places its letters: a line may stand anywhere in 32-bit
// coordinates, and the sum of its place, a letter's offset in it and a scale distance must not wrap
// before the pixel layer clips the rectangle.
struct TWideRect {
    int64_t Left, Top, Right, Bottom;
    // For the pixel layer: every edge held within 32 bits. An edge held at a limit lies beyond every pixel
    // a surface can have, so a rectangle off the target stays off it; only one that straddles the limit,
    // on a surface nearly 2^31 pixels wide, would be drawn narrower than it is.
    TRect ToRect() const;
};

// Where the letters of a line set from a font stand and where their pictures lie, made by the layout.
// Letter K's picture is the rectangle Picture of its manager's atlas (the pictures of every letter of a
// scene, their coverage as alpha); it stands with its top-left corner at (Left, Top) from the line's x and
// y. A letter with no ink has an empty picture.
struct TLetterPlace {
    TRect Picture;
    int32_t Left = 0, Top = 0;
};
struct TLinePlaces {
    // One byte a letter, in reading order: ' ' for a letter that is a blank, which the walks make done at
    // once, and 'a' for any other. It is the effect's text.
    std::string Text;
    std::vector<TLetterPlace> Letters; // one a byte of Text
};

// One record per byte of the text; element k belongs to byte k.
using TLetterDataArray = std::vector<TLetterData>;

// Advances the letters by one frame; changes the records, only reads the text. The random kinds draw their
// picks from the context's generator.
using TStepRoutine = void (*)(TLetterDataArray& Letters, const std::string& Text,
                              const TKelvraContext& Context);
// Takes Steps steps at once, exactly as that many calls of the kind's step routine would, and returns how
// many of them changed anything (fewer once the effect is done).
using TSkipRoutine = int64_t (*)(TLetterDataArray& Letters, const std::string& Text,
                                 const TKelvraContext& Context, int64_t Steps);
// How many steps the letters need until the effect is done, drawing nothing from any generator.
using TStepsRoutine = int64_t (*)(const TLetterDataArray& Letters, const std::string& Text);

// How an effect spreads its steps over its frames. Plain, it takes one step a frame, as it always has.
// Otherwise, in frame K of its Frames (as many as it has steps when 0) it has taken round(S x ease(K /
// Frames)) of its S steps, so that it ends on time whatever the canvas, the place or the text.
struct TEffectPace {
    int64_t Frames = 0;
    TEase Ease = TEase::Linear;
    bool Plain() const { return Frames == 0 && Ease == TEase::Linear; }
};

// A line's hold for ever: it stays until it is cleared.
constexpr int64_t HoldForEver = INT64_MAX;

// A line's time, in frames: the pace of each of its two effects, and how long it stays as the first left
// it before the second starts (or, without one, before it goes). All 0: as a line always was.
struct TLineTime {
    TEffectPace Pace;     // the first effect's
    TEffectPace NextPace; // the successor's
    // Frames the line stays once its first effect has ended; HoldForEver, until it is cleared.
    int64_t Hold = 0;
    // The line's own frame (its first drawn is 1) in which its successor starts, or it goes, at the
    // earliest: never before its first effect has ended. 0 for none.
    int64_t Until = 0;
};

// Every failure of the engine: the message is "Error! " followed by the cause.
class TKelvraExc : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line of text animated in one way. The kinds differ only in Draw, which runs the kind's draw routine;
// the step routine that advances the letters is installed by the effect code. Both come from the kind's
// row of the table of effect kinds below.
class TKelvra {
public:
    // Makes the effect's own surface on DDraw; keeps no reference to DDraw itself, but one to Context,
    // which must outlive the effect (its manager's does).
    TKelvra(TDirectDraw* DDraw, const TKelvraContext& Context);
    virtual ~TKelvra() = default;
    TKelvra(const TKelvra&) = delete;
    TKelvra& operator=(const TKelvra&) = delete;

    // Set-up, always in this order: SetX, SetY, (SetPlaces,) SetText, Prepare, SetEffect, SetNextEffect,
    // SetTime.
    void SetX(int32_t X) { FX = X; }
    // For a line set from a font: its letters' places, and the atlas their pictures lie in (not owned; its
    // manager's). Its text is then Places->Text, and the letters are drawn from the atlas by their coverage.
    void SetPlaces(std::shared_ptr<const TLinePlaces> Places, const TDirectDrawSurface* Atlas) {
        FPlaces = std::move(Places);
        FAtlas = Atlas;
    }
    void SetY(int32_t Y) { FY = Y; }
    void SetText(const std::string& Text);
    void Prepare(const TDirectDrawSurface& FontSurface);
    // The same, and the line's letters are then drawn from Strip's cells themselves, where a cell lies
    // wholly on it: one small picture that every line of a show reads, rather than a surface a line.
    void Prepare(std::shared_ptr<const TDirectDrawSurface> Strip);
    void SetEffect(uint8_t Code);
    void SetNextEffect(uint8_t Code) { FNextEffect = Code; }
    // Counts the steps the letters need, for a pace that is not plain.
    void SetTime(const TLineTime& Time);
    void SetActive(bool Flag) { FActive = Flag; }

    // One frame: the finish test, one step and the drawing of the letters onto Surface.
    virtual void Draw(TDirectDrawSurface& Surface) = 0;
    // The whole prepared line at once, for the kinds that end with the line visible.
    void DrawSimple(TDirectDrawSurface& Surface);

    [[noreturn]] static void Error(const std::string& Cause);

    // What the layers above read of a line.
    const std::string& Text() const { return FText; }
    int32_t X() const { return FX; }
    int32_t Y() const { return FY; }
    uint8_t Effect() const { return FEffect; }
    uint8_t NextEffect() const { return FNextEffect; }
    bool Active() const { return FActive; }
    const TLetterDataArray& Letters() const { return FLetters; }

    // Read directly by the line manager and by tests; changed only through the operations above.
    std::unique_ptr<TDirectDrawSurface> FSurface;
    TStepRoutine FStep = nullptr;
    std::string FText;
    TLetterDataArray FLetters;
    uint8_t FEffect = 0;
    int32_t FY = 0;
    int32_t FX = 0;
    bool FActive = false;
    uint8_t FNextEffect = 0;
    const TKelvraContext& FContext;
    // A line set from a font: its letters' places and the atlas of their pictures; null for a glyph strip.
    std::shared_ptr<const TLinePlaces> FPlaces;
    const TDirectDrawSurface* FAtlas = nullptr;
    // The glyph strip the line was prepared from, when it draws its letters from there; null when it
    // draws them from FSurface.
    std::shared_ptr<const TDirectDrawSurface> FStrip;

    TSkipRoutine FSkip = nullptr;
    TLineTime FTime;
    int64_t FSteps = 0;     // the steps of the whole effect, counted by SetTime for a pace not plain
    int64_t FPaceFrame = 0; // the frames of such a pace gone by
    int64_t FTaken = 0;     // the steps taken in them
    int64_t FLife = 0;      // the frames the line has been drawn in, its first included
    int64_t FEndedAt = 0;   // the frame of FLife in which the effect ended; 0 while it runs

    // Whether a line whose effect has ended stays in the list this frame: held, or waiting for its
    // Until. Asked by the line manager once a frame, after Draw; the first time notes when it ended.
    bool Stays();
    // Whether the line has ended and stays until it is cleared: nothing it draws will change.
    bool HeldForEver() const { return !FActive && FTime.Hold == HoldForEver; }

    // What the kinds' draw routines build on.
    // Cell I of FSurface, the prepared glyph of letter I (a glyph strip's line).
    TRect Cell(size_t I) const;
    // Where a glyph strip's letter I is drawn from: its cell in FStrip when the line keeps the strip and
    // the cell lies wholly on it (the same pixels as its copy in FSurface), else its cell of FSurface.
    struct TLetterSource {
        const TDirectDrawSurface* Surface;
        TRect Cell;
    };
    TLetterSource Source(size_t I) const;
    // Where letter I stands on the target at full size.
    TWideRect Home(size_t I) const;
    // Draws letter I at full size and strength at its own column, the line's top edge being Top: a glyph
    // strip's cell by the point draw, a font's picture by its coverage.
    void DrawLetter(TDirectDrawSurface& Surface, size_t I, int32_t Top) const;
    // Draws letter I stretched over Dest: the scaled draw of its cell, or its picture by its coverage.
    void DrawScaled(TDirectDrawSurface& Surface, size_t I, const TWideRect& Dest) const;
    // Blends letter I into its home with Alpha (1 to 250): the blended draw of its cell, or its picture's
    // coverage scaled by Alpha / 250.
    void DrawBlended(TDirectDrawSurface& Surface, size_t I, int32_t Alpha) const;

    // Every kind but the typewriter tests for its end before the step, so the finished picture is drawn
    // once more in the frame in which the effect ends.
    void FinishThenStep(bool Finished) {
        if (Finished) SetActive(false);
        Step();
    }
    // One frame's steps: one, or those the pace asks for in this frame.
    void Step();
    // Whether the last letter has reached its end; an empty line has no letters and ends at once.
    template <class TDone> bool LastLetterDone(TDone Done) const {
        return FLetters.empty() || Done(FLetters.back());
    }

private:
    // The left edge of letter K of the line: a text may be longer than 32 bits can count in pixels.
    int64_t LetterLeft(size_t K) const { return static_cast<int64_t>(K) * FContext.LetterWidth; }
    // Moves every letter's top edge to Start(its top, its height within the line) and its rest to the
    // line's, with a step of Delta.
    template <class TStart> void InitMove(TStart Start, int32_t Delta);
    // Letter I's box from the line's top edge: a strip's cell fills the line, a font's picture stands where
    // the layout put it.
    int32_t LetterTop(size_t I) const { return FPlaces ? FPlaces->Letters[I].Top : 0; }
    int32_t LetterHeight(size_t I) const {
        return FPlaces ? FPlaces->Letters[I].Picture.Height() : FContext.LetterHeight;
    }
};

// One frame of a kind, as its Draw: the finish test, one step and the drawing of the letters onto Surface.
using TDrawRoutine = void (*)(TKelvra& Effect, TDirectDrawSurface& Surface);

// The class of every kind: it adds nothing to TKelvra but a Draw that runs the kind's draw routine, so
// each draw routine makes a class of its own.
template <TDrawRoutine DrawKind> class TKelvraKind final : public TKelvra {
public:
    using TKelvra::TKelvra;
    void Draw(TDirectDrawSurface& Surface) override { DrawKind(*this, Surface); }
};

// The step routines, installed by SetEffect from the table of effect kinds.
void StepPrint(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context);
void StepFade(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context);
void StepScale(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context);
void StepMove(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context);
void StepRandom(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context);

int64_t SkipPrint(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context,
                  int64_t Steps);
int64_t SkipFade(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context,
                 int64_t Steps);
int64_t SkipScale(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context,
                  int64_t Steps);
int64_t SkipMove(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context,
                 int64_t Steps);
int64_t SkipRandom(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context,
                   int64_t Steps);
// The random kinds' steps: a pick every fifth, one per letter; the picks themselves do not change them.
int64_t RandomSteps(const TLetterDataArray& Letters, const std::string& Text);

// The draw routines, one for each kind, named after it.
void DrawTypewriter(TKelvra& Effect, TDirectDrawSurface& Surface);   // PrintEffect.cpp
void DrawFadeIn(TKelvra& Effect, TDirectDrawSurface& Surface);       // FadeEffects.cpp
void DrawFadeOut(TKelvra& Effect, TDirectDrawSurface& Surface);      // FadeEffects.cpp
void DrawGrowIn(TKelvra& Effect, TDirectDrawSurface& Surface);       // ScaleEffects.cpp
void DrawShrinkIn(TKelvra& Effect, TDirectDrawSurface& Surface);     // ScaleEffects.cpp
void DrawShrinkAway(TKelvra& Effect, TDirectDrawSurface& Surface);   // ScaleEffects.cpp
void DrawGrowAway(TKelvra& Effect, TDirectDrawSurface& Surface);     // ScaleEffects.cpp
void DrawDropIn(TKelvra& Effect, TDirectDrawSurface& Surface);       // MoveEffects.cpp
void DrawRiseIn(TKelvra& Effect, TDirectDrawSurface& Surface);       // MoveEffects.cpp
void DrawRandomReveal(TKelvra& Effect, TDirectDrawSurface& Surface); // RandomEffects.cpp
void DrawRandomHide(TKelvra& Effect, TDirectDrawSurface& Surface);   // RandomEffects.cpp

// The kinds' classes, by the names the engine has always given them.
using TKelvraPrint = TKelvraKind<DrawTypewriter>;        // 1: typewriter
using TKelvraAlpha = TKelvraKind<DrawFadeIn>;            // 2: fade in
using TKelvraScaleUp = TKelvraKind<DrawGrowIn>;          // 4: grow in
using TKelvraScale = TKelvraKind<DrawShrinkIn>;          // 5: shrink in
using TKelvraMoveDown = TKelvraKind<DrawDropIn>;         // 6: drop in from above
using TKelvraMoveUp = TKelvraKind<DrawRiseIn>;           // 7: rise in from below
using TKelvraShowRandom = TKelvraKind<DrawRandomReveal>; // 8: random reveal
using TKelvraUnScaleUp = TKelvraKind<DrawShrinkAway>;    // 9: shrink away
using TKelvraUnScaleDown = TKelvraKind<DrawGrowAway>;    // 10: grow away
using TKelvraUnAlpha = TKelvraKind<DrawFadeOut>;         // 11: fade out
using TKelvraHideRandom = TKelvraKind<DrawRandomHide>;   // 12: random hide

// A scale kind's letter takes this many steps, and moves its rectangle's edges by up to as many pixels.
constexpr int32_t FullScale = 32;

// Where a kind's letters stand before their first step; SetEffect puts them there.
enum class TLetterStart : uint8_t {
    InPlace,   // on the line, where they end
    FromAbove, // top edge at -LetterHeight: the bottom row on the row just above the drawing area
    FromBelow, // top edge at AreaHeight + LetterHeight: a whole letter height below the area
};

// One row of the table of effect kinds: everything that tells one kind from another.
struct TEffectKind {
    uint8_t Code;        // its code in scripts and scenes
    const char* Name;    // "typewriter", "fade in", ...: lower case, words apart, as scenes name it
    TStepRoutine Step;   // advances the letters; SetEffect installs it
    TSkipRoutine Skip;   // takes many steps at once, for an effect given a number of frames
    TStepsRoutine Steps; // counts the steps an effect needs, to spread them over its frames
    TDrawRoutine Draw;   // one frame; its class is TKelvraKind<Draw>
    std::unique_ptr<TKelvra> (*Make)(TDirectDraw* DDraw, const TKelvraContext& Context); // of that class
    TLetterStart Start; // where the letters stand before their first step
    bool EndsVisible;   // ends with the whole line shown; DrawSimple draws only these kinds
    int32_t Reach;      // how far beyond its cell a letter may be drawn, in pixels
    // The line its pictures show, Windows-1251: docs/pictures/<Name, a hyphen for a space>-<frame>.png.
    const char* PictureText;
};
// The row of Code, or null for a code without a kind (0, 3 and 13 to 255).
const TEffectKind* FindEffectKind(uint8_t Code);
// The row of Name, or null for a name no kind has.
const TEffectKind* FindEffectKind(std::string_view Name);
// Every row, in the order of the codes.
std::span<const TEffectKind> AllEffectKinds();

// Owns the glyph strip and the running effects, and runs them once per frame in list order.
class TKelvraLines {
public:
    // Loads the glyph strip, "Font.bmp" in the working directory unless another file is named, and sets the
    // metrics of its effects; they draw their random picks from the standard generator.
    explicit TKelvraLines(TCustomDXDraw& DXDraw, const std::string& FontFileName = "Font.bmp");
    // What a picture made in memory holds: a glyph strip (one rendered from a font) in place of a file, its
    // metrics following from its size; or the atlas of the letters of lines set from a font, their colour
    // scaled by their coverage in the top byte, whose lines are added with their places.
    enum class TPictures { Strip, Atlas };
    TKelvraLines(TCustomDXDraw& DXDraw, const TPixelImage& Pictures, TPictures Kind = TPictures::Strip);
    ~TKelvraLines();
    TKelvraLines(const TKelvraLines&) = delete;
    TKelvraLines& operator=(const TKelvraLines&) = delete;

    // Starts a new effect at list position Index (-1 appends); on failure nothing changes.
    void AddAt(int32_t Index, int32_t X, int32_t Y, const std::string& Text, uint8_t Effect,
               uint8_t NextEffect);
    void Add(int32_t X, int32_t Y, const std::string& Text, uint8_t Effect, uint8_t NextEffect);
    // The same with the line's time: its effects' paces, its hold or its until; and for a manager of an
    // atlas, the line's Places (whose Text is the line's), which a manager of a glyph strip takes none of.
    void AddAt(int32_t Index, int32_t X, int32_t Y, const std::string& Text, uint8_t Effect,
               uint8_t NextEffect, const TLineTime& Time,
               std::shared_ptr<const TLinePlaces> Places = nullptr);
    // One frame: draws every effect, then retires the finished ones that do not stay and starts their
    // successors.
    void Update(TDirectDrawSurface& Surface);
    void Clear();
    // Whether nothing drawn will change any more: every line listed has ended and is held for ever.
    bool AtRest() const;

    [[noreturn]] static void Error(const std::string& Text);

    // Puts Strip in place of the glyph strip for the lines added from now on; the lines running keep the
    // letters they copied. Strip must have the strip's size, so that the metrics stay (it is a strip of
    // the same font with cells filled that were blank); on failure nothing changes.
    void ReplaceStrip(const TPixelImage& Strip);
    // Puts Atlas in place of the atlas: one grown from it, whose pictures lie where they lay, for lines set
    // anew; the lines running draw on from it. On failure nothing changes.
    void ReplaceAtlas(const TPixelImage& Atlas);

    // The metrics and the generator this manager's effects share.
    const TKelvraContext& Context() const { return FContext; }
    // Installs Generator for this manager's random effects (not owned; it must outlive its use); null
    // puts the standard one back.
    void SetRandom(TRandomGenerator* Generator);

    // What the layers above read of the running lines: the list, in drawing order, and how many.
    const std::vector<std::unique_ptr<TKelvra>>& List() const { return FList; }
    int32_t Count() const { return FCount; }

    // Read directly by tests; changed only by the operations above.
    std::vector<std::unique_ptr<TKelvra>> FList;
    int32_t FCount = 0;

private:
    TDirectDraw* const* FDDraw; // where the drawing component keeps its current device
    // The glyph strip, or the atlas; a strip replaced lives on in the lines that draw from it.
    std::shared_ptr<TDirectDrawSurface> FFontSurface;
    bool FAtlas = false;
    std::unique_ptr<TRandomGenerator> FStandardRandom;
    TKelvraContext FContext;
};
