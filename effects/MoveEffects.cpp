// The drop-in and the rise-in: each letter in turn slides one pixel per frame to its place on the line.
#include "KelvraUnit.h" // the kinds and the step routine defined here

#include "Walk.h" // the shared walk of the step routines

void StepMove(TLetterDataArray& Letters, const std::string& Text) {
    Walk(
        Letters, Text, [](const TLetterData& L) { return L.Value == L.Target; },
        [](const TLetterData& L) { return L.Target; }, [](TLetterData& L) { L.Value += L.Delta; });
}

namespace {

// The frame of both moves, which differ only in their start and direction. The finish test comes before
// the step, so the line is drawn at rest once more in the frame in which the effect ends. Every letter is
// drawn at its current top edge: those still at the start lie off the target and the clip drops them.
// An empty line has no last letter to test and ends at once.
template <class TDrawAt> void MoveFrame(TKelvra& Effect, TDrawAt DrawAt) {
    TLetterDataArray& Letters = Effect.FLetters;
    if (Letters.empty() || Letters.back().Value == Letters.back().Target) Effect.SetActive(false);
    Effect.FStep(Letters, Effect.FText);
    for (size_t I = 0; I < Letters.size(); ++I)
        DrawAt(I, Letters[I].Value);
}

} // namespace

void TKelvraMoveDown::Draw(TDirectDrawSurface& Surface) {
    MoveFrame(*this, [&](size_t I, int32_t Top) { DrawLetter(Surface, I, Top); });
}

void TKelvraMoveUp::Draw(TDirectDrawSurface& Surface) {
    MoveFrame(*this, [&](size_t I, int32_t Top) { DrawLetter(Surface, I, Top); });
}
