// The scale kinds: each letter in turn grows in, shrinks in, shrinks away or grows away in 32 steps.
#include "KelvraUnit.h" // the kinds and the step routine defined here

#include "Walk.h" // the shared walk of the step routines

namespace {

// A letter's scale step runs from 0 to FullScale, one per frame; the step is also the distance in pixels
// by which the letter's rectangle moves in or out on each side.
constexpr int32_t FullScale = 32;

TRect Inset(const TRect& R, int32_t D) { return {R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }
TRect Outset(const TRect& R, int32_t D) { return Inset(R, -D); }

// The finish test comes before the step, so the finished picture is drawn once more in the last frame.
// An empty line has no last letter to test and ends at once.
void FinishAndStep(TKelvra& Effect) {
    if (Effect.FLetters.empty() || Effect.FLetters.back().Value == FullScale) Effect.SetActive(false);
    Effect.FStep(Effect.FLetters, Effect.FText);
}

} // namespace

void StepScale(TLetterDataArray& Letters, const std::string& Text) {
    Walk(
        Letters, Text, [](const TLetterData& L) { return L.Value >= FullScale; },
        [](const TLetterData&) { return FullScale; }, [](TLetterData& L) { ++L.Value; });
}

// The kinds that bring a line in draw the done letters and the current one from its first step; the pass
// stops at the first letter not yet started, which is the current one while it waits.
void TKelvraScaleUp::Draw(TDirectDrawSurface& Surface) {
    FinishAndStep(*this);
    for (size_t I = 0; I < FLetters.size() && FLetters[I].Value != 0; ++I) {
        const int32_t D = FullScale - FLetters[I].Value;
        if (D <= 0)
            DrawLetter(Surface, I, FY);
        else
            Surface.StretchDraw(Inset(Home(I), D), Cell(I), FSurface.get(), true);
    }
}

void TKelvraScale::Draw(TDirectDrawSurface& Surface) {
    FinishAndStep(*this);
    for (size_t I = 0; I < FLetters.size() && FLetters[I].Value != 0; ++I) {
        const int32_t D = FullScale - FLetters[I].Value;
        if (D <= 0)
            DrawLetter(Surface, I, FY);
        else
            Surface.StretchDraw(Outset(Home(I), D), Cell(I), FSurface.get(), true);
    }
}

// The kinds that take a line away draw every letter that is not done, those not yet started at full size.
void TKelvraUnScaleUp::Draw(TDirectDrawSurface& Surface) {
    FinishAndStep(*this);
    for (size_t I = 0; I < FLetters.size(); ++I)
        if (FLetters[I].Value < FullScale)
            Surface.StretchDraw(Inset(Home(I), FLetters[I].Value), Cell(I), FSurface.get(), true);
}

// Last to first, so that the growing letter lies over its right-hand neighbours, still at full size.
void TKelvraUnScaleDown::Draw(TDirectDrawSurface& Surface) {
    FinishAndStep(*this);
    for (size_t I = FLetters.size(); I-- > 0;)
        if (FLetters[I].Value < FullScale)
            Surface.StretchDraw(Outset(Home(I), FLetters[I].Value), Cell(I), FSurface.get(), true);
}
