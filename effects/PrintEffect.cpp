// The typewriter: each letter appears whole after waiting its five frames.
#include "KelvraUnit.h" // the kind and the step routine defined here

#include "Walk.h" // the shared walk of the step routines

void StepPrint(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext&) {
    Walk(
        Letters, Text, [](const TLetterData& L) { return L.Value != 0; },
        [](const TLetterData&) { return 1; }, [](TLetterData& L) { L.Value = 1; });
}

void TKelvraPrint::Draw(TDirectDrawSurface& Surface) {
    // Unlike every other kind, the typewriter tests for its end after the step: it finishes in the frame
    // in which its last letter appears.
    FStep(FLetters, FText, FContext);
    if (LastLetterDone([](const TLetterData& L) { return L.Value == 1; })) SetActive(false);
    for (size_t K = 0; K < FLetters.size(); ++K)
        if (FLetters[K].Value == 1) DrawLetter(Surface, K, FY);
}
