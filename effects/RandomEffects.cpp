// The random reveal and the random hide: one letter picked at random every fifth frame.
#include "KelvraUnit.h" // the kinds and the step routine defined here

#include "KelvraRandom.h" // the engine's one pseudo-random generator

void StepRandom(TLetterDataArray& Letters, const std::string& Text) {
    // The whole effect's state lives in the first letter: Counter counts towards the next pick, Delta
    // counts the picks made. An empty line has nowhere to keep it and nothing to pick.
    const int32_t Count = static_cast<int32_t>(Text.size());
    if (Letters.empty() || Letters[0].Delta >= Count) return;
    TLetterData& State = Letters[0];
    if (++State.Counter < State.Delay) return;
    State.Counter = 0;
    TRandomGenerator& Random = KelvraRandom();
    Random.Randomize();
    // Ends: while a pick is due, some letter is still unpicked, and the generator yields every index.
    int32_t Pick;
    do {
        Pick = Random.Random(Count);
    } while (Letters[static_cast<size_t>(Pick)].Value == 1);
    Letters[static_cast<size_t>(Pick)].Value = 1;
    ++State.Delta;
}

namespace {

// The frame of both kinds, which differ only in whether they draw the picked letters (Value 1) or the
// others (Value 0). The finish test comes before the step, so the last picture is drawn once more in
// the frame in which the effect ends.
template <class TDrawAt> void RandomFrame(TKelvra& Effect, int32_t Drawn, TDrawAt DrawAt) {
    TLetterDataArray& Letters = Effect.FLetters;
    if (Letters.empty() || Letters[0].Delta >= static_cast<int32_t>(Effect.FText.size()))
        Effect.SetActive(false);
    Effect.FStep(Letters, Effect.FText);
    for (size_t I = 0; I < Letters.size(); ++I)
        if (Letters[I].Value == Drawn) DrawAt(I);
}

} // namespace

void TKelvraShowRandom::Draw(TDirectDrawSurface& Surface) {
    RandomFrame(*this, 1, [&](size_t I) { DrawLetter(Surface, I, FY); });
}

void TKelvraHideRandom::Draw(TDirectDrawSurface& Surface) {
    RandomFrame(*this, 0, [&](size_t I) { DrawLetter(Surface, I, FY); });
}
