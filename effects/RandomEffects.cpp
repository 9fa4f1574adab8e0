// The random reveal and the random hide: one letter picked at random every fifth frame.
#include "KelvraUnit.h" // the step and draw routines defined here

#include "KelvraRandom.h" // the generator the picks are drawn from

void StepRandom(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context) {
    // The whole effect's state lives in the first letter: Counter counts towards the next pick, Delta
    // counts the picks made. An empty line has nowhere to keep it and nothing to pick.
    const int32_t Count = static_cast<int32_t>(Text.size());
    if (Letters.empty() || Letters[0].Delta >= Count) return;
    TLetterData& State = Letters[0];
    if (++State.Counter < State.Delay) return;
    State.Counter = 0;
    TRandomGenerator& Random = *Context.Random;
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

bool AllPicked(const TKelvra& Effect) {
    return Effect.FLetters.empty() || Effect.FLetters[0].Delta >= static_cast<int32_t>(Effect.FText.size());
}

// The reveal draws the picked letters (pick flag 1), the hide the others (0), each at its own place.
void DrawWithFlag(const TKelvra& Effect, TDirectDrawSurface& Surface, int32_t Flag) {
    for (size_t I = 0; I < Effect.FLetters.size(); ++I)
        if (Effect.FLetters[I].Value == Flag) Effect.DrawLetter(Surface, I, Effect.FY);
}

} // namespace

void DrawRandomReveal(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(AllPicked(Effect));
    DrawWithFlag(Effect, Surface, 1);
}

void DrawRandomHide(TKelvra& Effect, TDirectDrawSurface& Surface) {
    Effect.FinishThenStep(AllPicked(Effect));
    DrawWithFlag(Effect, Surface, 0);
}
