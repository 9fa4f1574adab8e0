// The walk shared by the step routines of the typewriter, fade, scale and move kinds.
#pragma once

#include "KelvraUnit.h" // TLetterData and TLetterDataArray

#include <algorithm> // std::min and std::max of the calls a letter takes
#include <cstdint>   // counts of calls, INT32_MAX

// One call works on the letters in text order: a space is made done at once and costs no call; the first
// letter that is not done becomes current, counts one call and, once its Counter has reached its Delay,
// advances once. No letter after the current one is looked at. The kinds differ only in IsDone, the value
// that makes a space done, how many advances a letter still needs (Remaining) and AdvanceBy.
//
// Walk takes Steps such calls at once, in time linear in the letters rather than in the calls: an effect
// given a duration may take thousands of steps in one frame. It returns how many of the calls changed
// anything: fewer than Steps once every letter is done, and the number of calls the effect still needs
// when Steps is INT64_MAX.
template <class TIsDone, class TSpaceValue, class TRemaining, class TAdvanceBy>
int64_t Walk(TLetterDataArray& Letters, const std::string& Text, int64_t Steps, TIsDone IsDone,
             TSpaceValue SpaceValue, TRemaining Remaining, TAdvanceBy AdvanceBy) {
    int64_t Taken = 0;
    size_t K = 0;
    while (Taken < Steps) {
        // The spaces before the current letter are made done by the call that counts it; spaces after the
        // last letter by a call of their own.
        bool Marked = false;
        for (; K < Letters.size(); ++K) {
            TLetterData& Letter = Letters[K];
            if (Text[K] == ' ') {
                const int32_t Value = SpaceValue(Letter);
                Marked = Marked || Letter.Value != Value;
                Letter.Value = Value;
            }
            if (!IsDone(Letter)) break;
        }
        if (K == Letters.size()) return Taken + (Marked ? 1 : 0);
        TLetterData& Letter = Letters[K];
        // Calls that only count, then one advance a call until the letter is done.
        const int64_t Wait = std::max<int64_t>(0, int64_t(Letter.Delay) - Letter.Counter - 1);
        const int64_t Take = std::min(Steps - Taken, Wait + Remaining(Letter));
        // Held at the top: a letter counted two billion times has long been advancing every call.
        Letter.Counter = static_cast<int32_t>(std::min<int64_t>(int64_t(Letter.Counter) + Take, INT32_MAX));
        if (Take > Wait) AdvanceBy(Letter, Take - Wait);
        Taken += Take;
    }
    return Taken;
}
