// The effect object shared by every kind and the table of effect kinds.
#include "KelvraUnit.h"

#include <algorithm> // std::find_if over the table, std::clamp of far-off positions
#include <array>     // the table of effect kinds
#include <cmath>     // std::llround of an eased share of the steps
#include <cstdint>   // INT32_MIN and INT32_MAX, the limits of a position and of a line's width

namespace {

constexpr int32_t LetterDelay = 5;
constexpr uint8_t FirstGlyph = 33; // the strip's first cell holds code 33, '!'

// A position worked out in 64 bits, held within 32. Beyond them it lies off every surface, and so does the
// limit it is held at.
int32_t Clamped(int64_t Position) {
    return static_cast<int32_t>(std::clamp<int64_t>(Position, INT32_MIN, INT32_MAX));
}

template <TDrawRoutine DrawKind>
std::unique_ptr<TKelvra> Make(TDirectDraw* DDraw, const TKelvraContext& Context) {
    return std::make_unique<TKelvraKind<DrawKind>>(DDraw, Context);
}

// The steps of a walk kind, counted by walking a copy of its letters to the end.
template <TSkipRoutine Skip> int64_t WalkSteps(const TLetterDataArray& Letters, const std::string& Text) {
    TLetterDataArray Copy = Letters;
    return Skip(Copy, Text, TKelvraContext{}, INT64_MAX);
}

// round(Steps x ease(Frame / Frames)), Frame from 1 to Frames. Linear over fewer than 2^31 frames, in
// whole numbers, halves rounded up: Steps = Q x Frames + R, and R x Frame stays within 62 bits.
int64_t StepsDue(int64_t Steps, int64_t Frame, int64_t Frames, TEase Ease) {
    if (Ease == TEase::Linear && Frames < (int64_t(1) << 31)) {
        const int64_t Q = Steps / Frames, R = Steps % Frames;
        return Q * Frame + (2 * R * Frame + Frames) / (2 * Frames);
    }
    return std::llround(double(Steps) * Eased(Ease, double(Frame) / double(Frames)));
}

// A row of the table; the kind's class is the one its draw routine makes.
template <TDrawRoutine DrawKind>
constexpr TEffectKind Kind(uint8_t Code, const char* Name, TStepRoutine Step, TSkipRoutine Skip,
                           TStepsRoutine Steps, TLetterStart Start, bool EndsVisible, int32_t Reach,
                           const char* PictureText) {
    return {Code, Name, Step, Skip, Steps, DrawKind, Make<DrawKind>, Start, EndsVisible, Reach, PictureText};
}

constexpr TLetterStart InPlace = TLetterStart::InPlace;
constexpr TLetterStart FromAbove = TLetterStart::FromAbove;
constexpr TLetterStart FromBelow = TLetterStart::FromBelow;
constexpr bool Shown = true, Gone = false;
constexpr const char* Pechat = "\xCF\xE5\xF7\xE0\xF2\xFC"; // "Печать" in Windows-1251
constexpr const char* Effekt = "\xDD\xF4\xF4\xE5\xEA\xF2"; // "Эффект" in Windows-1251

// Every effect kind, in the order of the codes. Code 3 has never had a kind.
// clang-format off
constexpr std::array EffectKinds{
//       draw routine         code name            step        skip        steps                 start      ends   reach      picture's line
    Kind<DrawTypewriter>     (1,  "typewriter",    StepPrint,  SkipPrint,  WalkSteps<SkipPrint>, InPlace,   Shown, 0,         Pechat),
    Kind<DrawFadeIn>         (2,  "fade in",       StepFade,   SkipFade,   WalkSteps<SkipFade>,  InPlace,   Shown, 0,         "Kelvra"),
    Kind<DrawGrowIn>         (4,  "grow in",       StepScale,  SkipScale,  WalkSteps<SkipScale>, InPlace,   Shown, FullScale, Effekt),
    Kind<DrawShrinkIn>       (5,  "shrink in",     StepScale,  SkipScale,  WalkSteps<SkipScale>, InPlace,   Shown, FullScale, "Kelvra"),
    Kind<DrawDropIn>         (6,  "drop in",       StepMove,   SkipMove,   WalkSteps<SkipMove>,  FromAbove, Shown, 0,         Effekt),
    Kind<DrawRiseIn>         (7,  "rise in",       StepMove,   SkipMove,   WalkSteps<SkipMove>,  FromBelow, Shown, 0,         "Kelvra"),
    Kind<DrawRandomReveal>   (8,  "random reveal", StepRandom, SkipRandom, RandomSteps,          InPlace,   Shown, 0,         Effekt),
    Kind<DrawShrinkAway>     (9,  "shrink away",   StepScale,  SkipScale,  WalkSteps<SkipScale>, InPlace,   Gone,  FullScale, "Kelvra"),
    Kind<DrawGrowAway>       (10, "grow away",     StepScale,  SkipScale,  WalkSteps<SkipScale>, InPlace,   Gone,  FullScale, Effekt),
    Kind<DrawFadeOut>        (11, "fade out",      StepFade,   SkipFade,   WalkSteps<SkipFade>,  InPlace,   Gone,  0,         "Kelvra"),
    Kind<DrawRandomHide>     (12, "random hide",   StepRandom, SkipRandom, RandomSteps,          InPlace,   Gone,  0,         Effekt),
};
// clang-format on

} // namespace

const TEffectKind* FindEffectKind(uint8_t Code) {
    auto It = std::find_if(EffectKinds.begin(), EffectKinds.end(),
                           [Code](const TEffectKind& Kind) { return Kind.Code == Code; });
    return It == EffectKinds.end() ? nullptr : &*It;
}

const TEffectKind* FindEffectKind(std::string_view Name) {
    auto It = std::find_if(EffectKinds.begin(), EffectKinds.end(),
                           [Name](const TEffectKind& Kind) { return Kind.Name == Name; });
    return It == EffectKinds.end() ? nullptr : &*It;
}

std::span<const TEffectKind> AllEffectKinds() { return EffectKinds; }

TKelvra::TKelvra(TDirectDraw* DDraw, const TKelvraContext& Context) : FContext(Context) {
    if (!DDraw) Error("Cannot create DirectDrawSurface.");
    FSurface = std::make_unique<TDirectDrawSurface>(*DDraw);
}

void TKelvra::SetText(const std::string& Text) {
    FText = Text;
    // A font's letters are drawn from the atlas: the effect needs no surface of its own.
    if (FPlaces) return;
    // A line wider than 32 bits can count cannot have a surface: refused as when its memory cannot be had,
    // and left without pixels as then.
    const int64_t Width = LetterLeft(Text.size());
    if (Width > INT32_MAX) {
        FSurface->SetSize(0, 0);
        throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    }
    FSurface->SetSize(static_cast<int32_t>(Width), FContext.LetterHeight);
    FSurface->Fill(0);
}

void TKelvra::Prepare(const TDirectDrawSurface& FontSurface) {
    for (size_t K = 0; K < FText.size() && !FPlaces; ++K) {
        // Bytes below 33 give a rectangle left of the strip and 255 one right of its last cell: the
        // point draw's clipping leaves those cells blank, or shows what lies beyond the last cell.
        const int32_t Glyph = static_cast<unsigned char>(FText[K]) - FirstGlyph;
        const int32_t LetterWidth = FContext.LetterWidth;
        const TRect Src{Glyph * LetterWidth, 0, (Glyph + 1) * LetterWidth, FContext.LetterHeight};
        FSurface->Draw(Clamped(LetterLeft(K)), 0, Src, &FontSurface, true);
    }
    FLetters.assign(FText.size(), TLetterData{0, LetterDelay, 0, 0, 0});
    SetActive(true);
}

void TKelvra::Prepare(std::shared_ptr<const TDirectDrawSurface> Strip) {
    Prepare(*Strip);
    if (!FPlaces) FStrip = std::move(Strip);
}

void TKelvra::SetEffect(uint8_t Code) {
    FEffect = Code;
    // A code without a kind is stored all the same, and the step routine stays as it was.
    const TEffectKind* Kind = FindEffectKind(Code);
    if (!Kind) return;
    FStep = Kind->Step;
    FSkip = Kind->Skip;
    // A drop starts with the letter's box just above the drawing area, a rise with it one box's height
    // below the area's bottom: for a strip's letters, which fill the line, a line's height above and
    // AreaHeight + LetterHeight below.
    switch (Kind->Start) {
    case TLetterStart::InPlace:
        break;
    case TLetterStart::FromAbove:
        InitMove([](int64_t Top, int64_t Height, int64_t) { return -(Top + Height); }, +1);
        break;
    case TLetterStart::FromBelow:
        InitMove([](int64_t Top, int64_t Height, int64_t Area) { return Area + Height - Top; }, -1);
        break;
    }
}

void TKelvra::SetTime(const TLineTime& Time) {
    FTime = Time;
    FPaceFrame = FTaken = 0;
    const TEffectKind* Kind = FindEffectKind(FEffect);
    FSteps = Time.Pace.Plain() || !Kind ? 0 : Kind->Steps(FLetters, FText);
}

void TKelvra::Step() {
    if (FTime.Pace.Plain()) return FStep(FLetters, FText, FContext);
    const int64_t Frames = FTime.Pace.Frames != 0 ? FTime.Pace.Frames : FSteps;
    // An effect done from the start has no steps to spread.
    if (Frames == 0 || FTaken >= FSteps) return;
    FPaceFrame = std::min(FPaceFrame + 1, Frames);
    const int64_t Due = StepsDue(FSteps, FPaceFrame, Frames, FTime.Pace.Ease);
    if (Due > FTaken) FSkip(FLetters, FText, FContext, Due - FTaken);
    FTaken = std::max(FTaken, Due);
}

bool TKelvra::Stays() {
    if (FEndedAt == 0) FEndedAt = FLife;
    const bool Held = FTime.Hold == HoldForEver || FLife - FEndedAt < FTime.Hold;
    return Held || FLife + 1 < FTime.Until;
}

template <class TStart> void TKelvra::InitMove(TStart StartOf, int32_t Delta) {
    const int32_t Target = FY;
    for (size_t I = 0; I < FLetters.size(); ++I) {
        TLetterData& Letter = FLetters[I];
        const int64_t Start =
            int64_t(Letter.Value) + StartOf(LetterTop(I), LetterHeight(I), FContext.AreaHeight);
        // A target behind the start, against the direction of travel, would be moved away from for ever:
        // the letter starts at rest on it, as a letter with no way to go does, and the line ends at once.
        const bool Behind = (Target - Start) * Delta < 0;
        Letter.Value = Behind ? Target : Clamped(Start);
        Letter.Target = Target;
        Letter.Delta = Delta;
    }
}

void TKelvra::DrawSimple(TDirectDrawSurface& Surface) {
    const TEffectKind* Kind = FindEffectKind(FEffect);
    const bool EndsVisible = Kind && Kind->EndsVisible;
    if (EndsVisible && FPlaces)
        for (size_t I = 0; I < FLetters.size(); ++I) DrawLetter(Surface, I, FY);
    else if (EndsVisible)
        Surface.Draw(FX, FY, {0, 0, Clamped(LetterLeft(FText.size())), FContext.LetterHeight}, FSurface.get(),
                     true);
}

void TKelvra::Error(const std::string& Cause) { throw TKelvraExc("Error! " + Cause); }

TRect TWideRect::ToRect() const { return {Clamped(Left), Clamped(Top), Clamped(Right), Clamped(Bottom)}; }

TRect TKelvra::Cell(size_t I) const {
    return TWideRect{LetterLeft(I), 0, LetterLeft(I + 1), FContext.LetterHeight}.ToRect();
}

TKelvra::TLetterSource TKelvra::Source(size_t I) const {
    const int32_t Glyph = static_cast<unsigned char>(FText[I]) - FirstGlyph;
    // Bytes below 33 and 255 have no cell of the strip: their prepared cells, blank or cut, are drawn.
    if (!FStrip || Glyph < 0 || Glyph >= GlyphCells) return {FSurface.get(), Cell(I)};
    const int32_t LetterWidth = FContext.LetterWidth;
    return {FStrip.get(), {Glyph * LetterWidth, 0, (Glyph + 1) * LetterWidth, FContext.LetterHeight}};
}

TWideRect TKelvra::Home(size_t I) const {
    if (FPlaces) {
        const TLetterPlace& Place = FPlaces->Letters[I];
        const int64_t Left = int64_t(FX) + Place.Left, Top = int64_t(FY) + Place.Top;
        return {Left, Top, Left + Place.Picture.Width(), Top + Place.Picture.Height()};
    }
    const int64_t Left = FX + LetterLeft(I);
    return {Left, FY, Left + FContext.LetterWidth, int64_t(FY) + FContext.LetterHeight};
}

namespace {
// A font's letter at full strength: the coverage draw's scale of 256.
constexpr int32_t FullStrength = 256;
} // namespace

void TKelvra::DrawLetter(TDirectDrawSurface& Surface, size_t I, int32_t Top) const {
    if (!FPlaces) {
        const TLetterSource From = Source(I);
        return Surface.Draw(Clamped(FX + LetterLeft(I)), Top, From.Cell, From.Surface, true);
    }
    TWideRect Dest = Home(I);
    Dest.Top += int64_t(Top) - FY;
    Dest.Bottom += int64_t(Top) - FY;
    DrawScaled(Surface, I, Dest);
}

void TKelvra::DrawScaled(TDirectDrawSurface& Surface, size_t I, const TWideRect& Dest) const {
    if (!FPlaces) {
        const TLetterSource From = Source(I);
        return Surface.StretchDraw(Dest.ToRect(), From.Cell, From.Surface, true);
    }
    Surface.DrawCoverage(Dest.ToRect(), FPlaces->Letters[I].Picture, FAtlas, FullStrength);
}

void TKelvra::DrawBlended(TDirectDrawSurface& Surface, size_t I, int32_t Alpha) const {
    if (!FPlaces) {
        const TLetterSource From = Source(I);
        return Surface.DrawAlpha(Home(I).ToRect(), From.Cell, From.Surface, true, Alpha);
    }
    // The fades' end, 250, is full strength for a font's letter: its coverage is its edge, not a blend.
    Surface.DrawCoverage(Home(I).ToRect(), FPlaces->Letters[I].Picture, FAtlas, Alpha * FullStrength / 250);
}
