// The drop-in and the rise-in: each letter in turn slides one pixel per frame to its place on the line.
#include "KelvraUnit.h" // the step and draw routines defined here

#include "Walk.h" // the shared walk of the step routines

int64_t SkipMove(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext&, int64_t Steps) {
    // A move's Delta is +1 or -1, towards its Target.
    return Walk(
        Letters, Text, Steps, [](const TLetterData& L) { return L.Value == L.Target; },
        [](const TLetterData& L) { return L.Target; },
        [](const TLetterData& L) { return (int64_t(L.Target) - L.Value) / L.Delta; },
        [](TLetterData& L, int64_t M) { L.Value = static_cast<int32_t>(L.Value + M * L.Delta); });
}

void StepMove(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context) {
    SkipMove(Letters, Text, Context, 1);
}

namespace {

bool AtRest(const TLetterData& Letter) { return Letter.Value == Letter.Target; }

// Every letter is drawn at its current top edge: those still at the start lie off the target, and the
// point draw's clipping drops them.
void DrawMove(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(Effect.LastLetterDone(AtRest));
    for (size_t I = 0; I < Effect.FLetters.size(); ++I)
        Effect.DrawLetter(Surface, I, Effect.FLetters[I].Value);
}

} // namespace

// The two moves differ only in the start and direction that SetEffect gave their letters.
void DrawDropIn(TKelvra& Effect, TDirectDrawSurface& Surface) { DrawMove(Effect, Surface); }
void DrawRiseIn(TKelvra& Effect, TDirectDrawSurface& Surface) { DrawMove(Effect, Surface); }
