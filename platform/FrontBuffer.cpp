// The front buffer: which draws of a frame are new, and a compare under them that copies only what differs.
#include "FrontBuffer.h"

#include "Blit.h" // RowGroup, the width of a group that the compiler's vectoriser takes

#include <algorithm> // std::lower_bound, std::max, std::min, std::sort
#include <numeric>   // std::iota
#include <tuple>     // the draws' order of what they read

namespace {

// Takes in pixel X of a row if it differs, and marks its column; true if it did.
inline bool TakePixel(const uint32_t* __restrict Back, uint32_t* __restrict Front, int32_t X) {
    const uint32_t Shown = Back[X] | TFrontBuffer::Opaque;
    if (Front[X] == Shown) return false;
    Front[X] = Shown;
    return true;
}

// What a draw read, the key it is matched by: the same source pixels, drawn the same way.
auto ReadOf(const TDrawRecord& D) {
    return std::tie(D.Source, D.SourceVersion, D.Kind, D.Src.Left, D.Src.Top, D.Src.Right, D.Src.Bottom);
}

} // namespace

void TFrontBuffer::SetSize(int32_t Width, int32_t Height) {
    FBits.assign(static_cast<size_t>(Width) * Height, Opaque);
    FWidth = Width;
    FHeight = Height;
    FTop.assign(Width, 0);
    FBottom.assign(Width, 0);
    FDiffering.clear();
    // A surface just made holds its pixels 0 as from a fill with 0, and no draws.
    FShown.Described = true;
    FShown.Fill = 0;
    FShown.Draws.clear();
}

const std::vector<TRect>& TFrontBuffer::Update(const TDirectDrawSurface& Back, const TChangedRects& Changed) {
    FDiffering.clear();
    FParts.clear();
    FCompared = 0;
    // Two frames told by their fill and draws, with the same fill, differ only under the draws of one
    // that the other lacks; anything else compares what was written.
    if (FLog.Described && FShown.Described && FLog.Fill == FShown.Fill)
        FindRedrawn();
    else
        FParts.assign(Changed.begin(), Changed.end());
    for (const TRect& R : FParts) Take(Back.Bits(), R);
    FShown.Described = FLog.Described;
    FShown.Fill = FLog.Fill;
    FShown.Draws.assign(FLog.Draws.begin(), FLog.Draws.end());
    return FDiffering;
}

// A pixel's value is the fill's, then the draws that write it, in their order. A pixel under no draw
// without a counterpart is written by alike draws in the same order in both frames: it is alike.
void TFrontBuffer::FindRedrawn() {
    const std::vector<TDrawRecord>& Before = FShown.Draws;
    FByRead.resize(Before.size());
    std::iota(FByRead.begin(), FByRead.end(), 0u);
    // By what they read, and in their order among draws that read the same.
    std::sort(FByRead.begin(), FByRead.end(), [&](uint32_t A, uint32_t B) {
        return std::tuple_cat(ReadOf(Before[A]), std::tie(A)) <
               std::tuple_cat(ReadOf(Before[B]), std::tie(B));
    });
    FMatched.assign(Before.size(), false);
    // Counterparts must come in the same order in both frames: each after the last one matched.
    int64_t LastMatched = -1;
    for (const TDrawRecord& Now : FLog.Draws) {
        auto It =
            std::lower_bound(FByRead.begin(), FByRead.end(), Now,
                             [&](uint32_t I, const TDrawRecord& D) { return ReadOf(Before[I]) < ReadOf(D); });
        for (; It != FByRead.end() && ReadOf(Before[*It]) == ReadOf(Now); ++It)
            if (!FMatched[*It] && int64_t(*It) > LastMatched && Before[*It] == Now) break;
        if (It != FByRead.end() && ReadOf(Before[*It]) == ReadOf(Now)) {
            FMatched[*It] = true;
            LastMatched = *It;
        } else if (!Now.Written.Empty()) {
            FParts.push_back(Now.Written);
        }
    }
    for (size_t I = 0; I < Before.size(); ++I)
        if (!FMatched[I] && !Before[I].Written.Empty()) FParts.push_back(Before[I].Written);
}

void TFrontBuffer::Take(const uint32_t* Back, const TRect& R) {
    FCompared += int64_t(R.Width()) * R.Height();
    if (TakeRows(Back, R)) Collect(R.Left, R.Right);
}

bool TFrontBuffer::TakeRows(const uint32_t* Back, const TRect& R) {
    bool Any = false;
    for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
        const uint32_t* B = Back + static_cast<size_t>(Y) * FWidth;
        uint32_t* F = FBits.data() + static_cast<size_t>(Y) * FWidth;
        // Whole groups are compared at once, all their lanes or-ed together: most groups are equal, and
        // only a group with a difference is looked at pixel by pixel.
        int32_t X = R.Left;
        for (; X + RowGroup <= R.Right; X += RowGroup) {
            uint32_t Diff = 0;
            for (int32_t K = 0; K < RowGroup; ++K) Diff |= (B[X + K] | Opaque) ^ F[X + K];
            if (!Diff) continue;
            for (int32_t K = X; K < X + RowGroup; ++K)
                if (TakePixel(B, F, K)) {
                    FTop[K] = FBottom[K] ? FTop[K] : Y;
                    FBottom[K] = Y + 1;
                    Any = true;
                }
        }
        for (; X < R.Right; ++X)
            if (TakePixel(B, F, X)) {
                FTop[X] = FBottom[X] ? FTop[X] : Y;
                FBottom[X] = Y + 1;
                Any = true;
            }
    }
    return Any;
}

void TFrontBuffer::Collect(int32_t Left, int32_t Right) {
    int32_t X = Left;
    while (X < Right) {
        if (!FBottom[X]) {
            ++X;
            continue;
        }
        // A run of marked columns, with gaps of at most MergeGap unmarked ones inside it.
        TRect Run{X, FTop[X], X + 1, FBottom[X]};
        int32_t Gap = 0;
        for (; X < Right && Gap <= MergeGap; ++X) {
            if (!FBottom[X]) {
                ++Gap;
                continue;
            }
            Gap = 0;
            Run.Right = X + 1;
            Run.Top = std::min(Run.Top, FTop[X]);
            Run.Bottom = std::max(Run.Bottom, FBottom[X]);
            FBottom[X] = 0;
        }
        FDiffering.push_back(Run);
    }
}
