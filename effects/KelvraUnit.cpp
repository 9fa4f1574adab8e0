// The effect object shared by every kind and the table of effect codes.
#include "KelvraUnit.h"

#include <algorithm> // std::find_if over the table, std::clamp of far-off positions
#include <array>     // the table of effect codes
#include <cstdint>   // INT32_MIN and INT32_MAX, the limits of a position and of a line's width

namespace {

constexpr int32_t LetterDelay = 5;
constexpr uint8_t FirstGlyph = 33; // the strip's first cell holds code 33, '!'

// A position worked out in 64 bits, held within 32. Beyond them it lies off every surface, and so does the
// limit it is held at.
int32_t Clamped(int64_t Position) {
    return static_cast<int32_t>(std::clamp<int64_t>(Position, INT32_MIN, INT32_MAX));
}

template <class TKind> std::unique_ptr<TKelvra> Make(TDirectDraw* DDraw, const TKelvraContext& Context) {
    return std::make_unique<TKind>(DDraw, Context);
}

// clang-format off
const std::array EffectKinds{
    TEffectKind{1,  "typewriter",    Make<TKelvraPrint>,       StepPrint},
    TEffectKind{2,  "fade in",       Make<TKelvraAlpha>,       StepFade},
    TEffectKind{4,  "grow in",       Make<TKelvraScaleUp>,     StepScale},
    TEffectKind{5,  "shrink in",     Make<TKelvraScale>,       StepScale},
    TEffectKind{6,  "drop in",       Make<TKelvraMoveDown>,    StepMove},
    TEffectKind{7,  "rise in",       Make<TKelvraMoveUp>,      StepMove},
    TEffectKind{8,  "random reveal", Make<TKelvraShowRandom>,  StepRandom},
    TEffectKind{9,  "shrink away",   Make<TKelvraUnScaleUp>,   StepScale},
    TEffectKind{10, "grow away",     Make<TKelvraUnScaleDown>, StepScale},
    TEffectKind{11, "fade out",      Make<TKelvraUnAlpha>,     StepFade},
    TEffectKind{12, "random hide",   Make<TKelvraHideRandom>,  StepRandom},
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

void TKelvra::SetEffect(uint8_t Code) {
    FEffect = Code;
    if (const TEffectKind* Kind = FindEffectKind(Code)) FStep = Kind->Step;
    // A drop starts with the letter's box just above the drawing area, a rise with it one box's height
    // below the area's bottom: for a strip's letters, which fill the line, a line's height above and
    // AreaHeight + LetterHeight below.
    if (Code == 6) InitMove([](int64_t Top, int64_t Height, int64_t) { return -(Top + Height); }, +1);
    if (Code == 7)
        InitMove([](int64_t Top, int64_t Height, int64_t Area) { return Area + Height - Top; }, -1);
}

template <class TStart> void TKelvra::InitMove(TStart StartOf, int32_t Delta) {
    const int32_t Target = FY;
    for (size_t I = 0; I < FLetters.size(); ++I) {
        TLetterData& Letter = FLetters[I];
        const int64_t Start = int64_t(Letter.Value) + StartOf(LetterTop(I), LetterHeight(I), FContext.AreaHeight);
        // A target behind the start, against the direction of travel, would be moved away from for ever:
        // the letter starts at rest on it, as a letter with no way to go does, and the line ends at once.
        const bool Behind = (Target - Start) * Delta < 0;
        Letter.Value = Behind ? Target : Clamped(Start);
        Letter.Target = Target;
        Letter.Delta = Delta;
    }
}

void TKelvra::DrawSimple(TDirectDrawSurface& Surface) {
    // Only the kinds that end with the whole line visible: 1, 2 and 4 to 8.
    const bool EndsVisible = FEffect >= 1 && FEffect <= 8 && FEffect != 3;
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
    if (!FPlaces) return Surface.Draw(Clamped(FX + LetterLeft(I)), Top, Cell(I), FSurface.get(), true);
    TWideRect Dest = Home(I);
    Dest.Top += int64_t(Top) - FY;
    Dest.Bottom += int64_t(Top) - FY;
    DrawScaled(Surface, I, Dest);
}

void TKelvra::DrawScaled(TDirectDrawSurface& Surface, size_t I, const TWideRect& Dest) const {
    if (!FPlaces) return Surface.StretchDraw(Dest.ToRect(), Cell(I), FSurface.get(), true);
    Surface.DrawCoverage(Dest.ToRect(), FPlaces->Letters[I].Picture, FAtlas, FullStrength);
}

void TKelvra::DrawBlended(TDirectDrawSurface& Surface, size_t I, int32_t Alpha) const {
    if (!FPlaces) return Surface.DrawAlpha(Home(I).ToRect(), Cell(I), FSurface.get(), true, Alpha);
    // The fades' end, 250, is full strength for a font's letter: its coverage is its edge, not a blend.
    Surface.DrawCoverage(Home(I).ToRect(), FPlaces->Letters[I].Picture, FAtlas, Alpha * FullStrength / 250);
}
