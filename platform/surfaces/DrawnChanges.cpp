// Where two frames of a surface differ, from their draws.
#include "DrawnChanges.h"

#include <algorithm> // std::min

void AddRedrawn(const TDrawLog& Before, const TDrawLog& Now, size_t LookAhead, std::vector<bool>& Matched,
                std::vector<TRect>& Parts) {
    // A pixel's value is the fill's, then the draws that write it, in their order. A pixel under no draw
    // without a counterpart is written by alike draws in the same order in both frames: it is alike.
    Matched.assign(Before.Draws.size(), false);
    size_t Next = 0; // the draw of Before after the last one matched
    for (const TDrawRecord& Draw : Now.Draws) {
        const size_t End = std::min(Before.Draws.size(), Next + LookAhead);
        size_t I = Next;
        while (I < End && !(Before.Draws[I] == Draw)) ++I;
        if (I < End) {
            Matched[I] = true;
            Next = I + 1;
        } else if (!Draw.Written.Empty()) {
            Parts.push_back(Draw.Written);
        }
    }
    for (size_t I = 0; I < Before.Draws.size(); ++I)
        if (!Matched[I] && !Before.Draws[I].Written.Empty()) Parts.push_back(Before.Draws[I].Written);
}

TDrawnChanges::TDrawnChanges(TDirectDrawSurface& Surface) : FSurface(Surface) { FSurface.SetDrawLog(&FLog); }

TDrawnChanges::~TDrawnChanges() { FSurface.SetDrawLog(nullptr); }

std::span<const TRect> TDrawnChanges::Take() {
    // More draws than a frame adds or drops between two others.
    constexpr size_t LookAhead = 16;
    const TChangedRects Changed = FSurface.TakeChanged();
    FParts.clear();
    if (FLog.Described && FTaken.Described && FLog.Fill == FTaken.Fill)
        AddRedrawn(FTaken, FLog, LookAhead, FMatched, FParts);
    else
        FParts.assign(Changed.begin(), Changed.end());
    FTaken.Described = FLog.Described;
    FTaken.Fill = FLog.Fill;
    FTaken.Draws.assign(FLog.Draws.begin(), FLog.Draws.end());
    return FParts;
}
