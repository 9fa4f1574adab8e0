// The fades: each letter in turn blends in to full strength, or out to nothing.
#include "KelvraUnit.h" // the step and draw routines defined here

#include "Walk.h" // the shared walk of the step routines

namespace {

// A letter's fade level runs from 0 to FadeDone in steps of FadeStep. The end is 250, not full alpha: a
// faded-in letter that is done is point-drawn instead.
constexpr int32_t FadeDone = 250;
constexpr int32_t FadeStep = 10;

bool Done(const TLetterData& Letter) { return Letter.Value >= FadeDone; }

} // namespace

int64_t SkipFade(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext&, int64_t Steps) {
    return Walk(
        Letters, Text, Steps, Done, [](const TLetterData&) { return FadeDone; },
        [](const TLetterData& L) { return int64_t(FadeDone - L.Value + FadeStep - 1) / FadeStep; },
        [](TLetterData& L, int64_t M) { L.Value += static_cast<int32_t>(M) * FadeStep; });
}

void StepFade(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context) {
    SkipFade(Letters, Text, Context, 1);
}

void DrawFadeIn(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(Effect.LastLetterDone(Done));
    for (size_t I = 0; I < Effect.FLetters.size(); ++I) {
        const int32_t Value = Effect.FLetters[I].Value;
        if (Value >= FadeDone)
            Effect.DrawLetter(Surface, I, Effect.FY);
        else
            Effect.DrawBlended(Surface, I, Value);
    }
}

void DrawFadeOut(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(Effect.LastLetterDone(Done));
    for (size_t I = 0; I < Effect.FLetters.size(); ++I) {
        const int32_t Value = Effect.FLetters[I].Value;
        if (Value < FadeDone) Effect.DrawBlended(Surface, I, FadeDone - Value);
    }
}
