// The scale kinds: each letter in turn grows in, shrinks in, shrinks away or grows away in 32 steps.
#include "KelvraUnit.h" // the step and draw routines defined here

#include "Walk.h" // the shared walk of the step routines

namespace {

// A letter's scale step runs from 0 to FullScale, one per frame; the step is also the distance in pixels
// by which the letter's rectangle moves in or out on each side.
bool Done(const TLetterData& Letter) { return Letter.Value >= FullScale; }

TWideRect Inset(const TWideRect& R, int64_t D) { return {R.Left + D, R.Top + D, R.Right - D, R.Bottom - D}; }
TWideRect Outset(const TWideRect& R, int64_t D) { return Inset(R, -D); }
using TShape = TWideRect (*)(const TWideRect& Home, int64_t Distance);

// The kinds that bring a line in draw the done letters at home and the current one from its first step,
// scaled into Shape(home, 32 - Value); the pass stops at the first letter not yet started, which is the
// current one while it waits.
void DrawComingIn(const TKelvra& Effect, TDirectDrawSurface& Surface, TShape Shape) {
    for (size_t I = 0; I < Effect.FLetters.size() && Effect.FLetters[I].Value != 0; ++I) {
        if (Done(Effect.FLetters[I]))
            Effect.DrawLetter(Surface, I, Effect.FY);
        else
            Effect.DrawScaled(Surface, I, Shape(Effect.Home(I), FullScale - Effect.FLetters[I].Value));
    }
}

// The kinds that take a line away draw every letter not yet done, scaled into Shape(home, Value): those
// not yet started stand at full size.
void DrawGoingAway(const TKelvra& Effect, TDirectDrawSurface& Surface, size_t I, TShape Shape) {
    if (!Done(Effect.FLetters[I]))
        Effect.DrawScaled(Surface, I, Shape(Effect.Home(I), Effect.FLetters[I].Value));
}

} // namespace

int64_t SkipScale(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext&, int64_t Steps) {
    return Walk(
        Letters, Text, Steps, Done, [](const TLetterData&) { return FullScale; },
        [](const TLetterData& L) { return int64_t(FullScale - L.Value); },
        [](TLetterData& L, int64_t M) { L.Value += static_cast<int32_t>(M); });
}

void StepScale(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context) {
    SkipScale(Letters, Text, Context, 1);
}

void DrawGrowIn(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(Effect.LastLetterDone(Done));
    DrawComingIn(Effect, Surface, Inset);
}

void DrawShrinkIn(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(Effect.LastLetterDone(Done));
    DrawComingIn(Effect, Surface, Outset);
}

void DrawShrinkAway(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(Effect.LastLetterDone(Done));
    for (size_t I = 0; I < Effect.FLetters.size(); ++I) DrawGoingAway(Effect, Surface, I, Inset);
}

// Last to first, so that the growing letter lies over its right-hand neighbours, still at full size.
void DrawGrowAway(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(Effect.LastLetterDone(Done));
    for (size_t I = Effect.FLetters.size(); I-- > 0;) DrawGoingAway(Effect, Surface, I, Outset);
}
