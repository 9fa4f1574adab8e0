// Where two frames of a surface differ, from their draws.
#include "DrawnChanges.h"

#include <algorithm> // std::min, std::sort and std::unique of the bands' edges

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

void Disjoint(std::span<const TRect> Parts, std::vector<TRect>& Out, TDisjointRoom& Room) {
    Out.clear();
    // The rows where some part starts or ends cut the surface into bands in which every part either
    // covers every row or none: in each band, the columns covered are the parts' spans merged.
    std::vector<int32_t>& Edges = Room.Edges;
    Edges.clear();
    std::vector<uint32_t>& Order = Room.Order;
    Order.clear();
    for (uint32_t I = 0; I < Parts.size(); ++I) {
        if (Parts[I].Empty()) continue;
        Edges.push_back(Parts[I].Top);
        Edges.push_back(Parts[I].Bottom);
        Order.push_back(I);
    }
    std::sort(Edges.begin(), Edges.end());
    Edges.erase(std::unique(Edges.begin(), Edges.end()), Edges.end());
    std::sort(Order.begin(), Order.end(),
              [&](uint32_t A, uint32_t B) { return Parts[A].Top < Parts[B].Top; });
    // Open holds the rectangles of the band before, by their spans in order: a span that goes on alike in
    // the next band makes its rectangle taller rather than a new one.
    std::vector<uint32_t>& Active = Room.Active;
    std::vector<std::pair<int32_t, int32_t>>& Spans = Room.Spans;
    std::vector<uint32_t>& Open = Room.Open;
    std::vector<uint32_t>& Opened = Room.Opened;
    Active.clear();
    Open.clear();
    size_t Next = 0;
    for (size_t E = 0; E + 1 < Edges.size(); ++E) {
        const int32_t Top = Edges[E], Bottom = Edges[E + 1];
        std::erase_if(Active, [&](uint32_t I) { return Parts[I].Bottom <= Top; });
        for (; Next < Order.size() && Parts[Order[Next]].Top == Top; ++Next) Active.push_back(Order[Next]);
        Spans.clear();
        for (const uint32_t I : Active) Spans.emplace_back(Parts[I].Left, Parts[I].Right);
        std::sort(Spans.begin(), Spans.end());
        Opened.clear();
        size_t Before = 0;
        for (size_t K = 0; K < Spans.size();) {
            int32_t Left = Spans[K].first, Right = Spans[K].second;
            for (++K; K < Spans.size() && Spans[K].first <= Right; ++K)
                Right = std::max(Right, Spans[K].second);
            while (Before < Open.size() && Out[Open[Before]].Left < Left) ++Before;
            if (Before < Open.size() && Out[Open[Before]].Left == Left && Out[Open[Before]].Right == Right &&
                Out[Open[Before]].Bottom == Top) {
                Out[Open[Before]].Bottom = Bottom;
                Opened.push_back(Open[Before]);
            } else {
                Opened.push_back(static_cast<uint32_t>(Out.size()));
                Out.push_back({Left, Top, Right, Bottom});
            }
        }
        Open.swap(Opened);
    }
}

TDrawnChanges::TDrawnChanges(TDirectDrawSurface& Surface) : FSurface(Surface) {
    FSurface.SetDrawLog(&FLog);
    FSurface.KeepFrames(true);
}

TDrawnChanges::~TDrawnChanges() {
    FSurface.KeepFrames(false);
    FSurface.SetDrawLog(nullptr);
}

std::span<const TRect> TDrawnChanges::Take() {
    // More draws than a frame adds or drops between two others: ten lines of 30 letters that end together
    // drop 300, and 16 left most of the draws after them without their counterparts.
    constexpr size_t LookAhead = 64;
    const TChangedRects Changed = FSurface.TakeChanged();
    FParts.clear();
    const bool Told = FLog.Described && FTaken.Described && FLog.Fill == FTaken.Fill;
    if (Told)
        AddRedrawn(FTaken, FLog, LookAhead, FMatched, FParts);
    else
        FParts.assign(Changed.begin(), Changed.end());
    // The frame kept since its fill is written where it differs when the surface still holds the frame
    // of the last Take (nothing written since), else whole.
    if (FSurface.FrameKept()) {
        if (Told && FSurface.VersionBeforeFrame() == FTakenVersion) {
            Disjoint(FParts, FRedrawn, FRoom);
            FParts.swap(FRedrawn);
            FSurface.SettleFrame(FParts);
        } else {
            FSurface.SettleFrame();
        }
    }
    FTakenVersion = FSurface.Version();
    FTaken.Described = FLog.Described;
    FTaken.Fill = FLog.Fill;
    FTaken.Draws.assign(FLog.Draws.begin(), FLog.Draws.end());
    return FParts;
}
