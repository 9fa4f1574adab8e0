// The random reveal and the random hide: one letter picked at random every fifth frame.
#include "KelvraUnit.h" // the step and draw routines defined here

#include "KelvraRandom.h" // the generator the picks are drawn from

#include <algorithm> // std::max of the steps before a pick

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

int64_t SkipRandom(TLetterDataArray& Letters, const std::string& Text, const TKelvraContext& Context,
                   int64_t Steps) {
    const int32_t Count = static_cast<int32_t>(Text.size());
    int64_t Taken = 0;
    // The steps that only count are counted at once; each pick is made by the step routine itself, from
    // the same generator in the same order.
    while (Taken < Steps && !Letters.empty() && Letters[0].Delta < Count) {
        TLetterData& State = Letters[0];
        const int64_t ToPick = std::max<int64_t>(1, int64_t(State.Delay) - State.Counter);
        if (Steps - Taken < ToPick) {
            State.Counter += static_cast<int32_t>(Steps - Taken);
            return Steps;
        }
        State.Counter = State.Delay - 1;
        StepRandom(Letters, Text, Context);
        Taken += ToPick;
    }
    return Taken;
}

int64_t RandomSteps(const TLetterDataArray& Letters, const std::string& Text) {
    const int32_t Count = static_cast<int32_t>(Text.size());
    if (Letters.empty() || Letters[0].Delta >= Count) return 0;
    const TLetterData& State = Letters[0];
    return std::max<int64_t>(1, int64_t(State.Delay) - State.Counter) +
           int64_t(Count - State.Delta - 1) * State.Delay;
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
