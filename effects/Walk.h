// The walk shared by the step routines of the typewriter, fade, scale and move kinds.
#pragma once

#include "KelvraUnit.h" // TLetterData and TLetterDataArray

// Works on the letters in text order: a space is made done at once and costs no frame; the first letter
// that is not done becomes current, counts one frame and, once its Counter has reached its Delay,
// advances once. No letter after the current one is looked at. The kinds differ only in IsDone, the
// value that makes a space done, and Advance.
template <class TIsDone, class TSpaceValue, class TAdvance>
void Walk(TLetterDataArray& Letters, const std::string& Text, TIsDone IsDone, TSpaceValue SpaceValue,
          TAdvance Advance) {
    for (size_t K = 0; K < Letters.size(); ++K) {
        TLetterData& Letter = Letters[K];
        if (Text[K] == ' ') Letter.Value = SpaceValue(Letter);
        if (IsDone(Letter)) continue;
        if (++Letter.Counter >= Letter.Delay) Advance(Letter);
        return;
    }
}
