// The typewriter: each letter appears whole after waiting its five frames.
#include "KelvraUnit.h" // the step and draw routines defined here

#include "Walk.h" // the shared walk of the step routines

int64_t SkipPrint(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext&, int64_t Steps) {
    return Walk(
        Letters, Text, Steps, [](const TLetterData& L) { return L.Value != 0; },
        [](const TLetterData&) { return 1; }, [](const TLetterData&) { return int64_t(1); },
        [](TLetterData& L, int64_t) { L.Value = 1; });
}

void StepPrint(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context) {
    SkipPrint(Letters, Text, Context, 1);
}

void DrawTypewriter(TKelvra& Effect, TDirectDrawSurface& Surface) {
    // Unlike every other kind, the typewriter tests for its end after the step: it finishes in the frame
    // in which its last letter appears.
    Effect.Step();
    if (Effect.LastLetterDone([](const TLetterData& L) { return L.Value == 1; })) Effect.SetActive(false);
    for (size_t K = 0; K < Effect.FLetters.size(); ++K)
        if (Effect.FLetters[K].Value == 1) Effect.DrawLetter(Surface, K, Effect.FY);
}
