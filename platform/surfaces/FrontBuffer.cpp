// The front buffer: which draws of a frame are new, and a compare under them that copies only what differs.
#include "FrontBuffer.h"

#include "Blit.h"         // RowGroup, the width of a group that the compiler's vectoriser takes
#include "DrawnChanges.h" // the draws without a counterpart in the frame before

#include <algorithm> // std::max, std::min

namespace {

// Takes in pixel X of a row if it differs, and marks its column; true if it did.
inline bool TakePixel(const uint32_t* __restrict Back, uint32_t* __restrict Front, int32_t X) {
    const uint32_t Shown = Back[X] | TFrontBuffer::Opaque;
    if (Front[X] == Shown) return false;
    Front[X] = Shown;
    return true;
}

bool Overlap(const TRect& A, const TRect& B) {
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

TRect Bounds(const TRect& A, const TRect& B) {
    return {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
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
    MergeParts();
    for (const TRect& R : FParts) Take(Back.Bits(), R);
    FShown.Described = FLog.Described;
    FShown.Fill = FLog.Fill;
    FShown.Draws.assign(FLog.Draws.begin(), FLog.Draws.end());
    return FDiffering;
}

// Frames draw in much the same order; a counterpart looked for further on than LookAhead, or none,
// leaves both draws without, and their pixels compared: never wrong, only slower, as in the frame where a
// line's second effect takes over all its letters.
void TFrontBuffer::FindRedrawn() { AddRedrawn(FShown, FLog, LookAhead, FMatched, FParts); }

// A letter that moves or changes size leaves two parts that overlap, its place before and after; one box
// around both is compared once and presented in one piece.
void TFrontBuffer::MergeParts() {
    for (size_t I = 0; I < FParts.size(); ++I)
        for (size_t J = I + 1; J < FParts.size();) {
            if (!Overlap(FParts[I], FParts[J])) {
                ++J;
                continue;
            }
            FParts[I] = Bounds(FParts[I], FParts[J]);
            FParts[J] = FParts.back();
            FParts.pop_back();
            // The box grew: parts passed over before may overlap it now.
            J = I + 1;
        }
}

// Strip by strip, so that the rectangles follow the outline of what differs down a tall part too.
void TFrontBuffer::Take(const uint32_t* Back, const TRect& R) {
    FCompared += int64_t(R.Width()) * R.Height();
    for (int32_t Top = R.Top; Top < R.Bottom; Top += StripRows) {
        const TRect Strip{R.Left, Top, R.Right, std::min(R.Bottom, Top + StripRows)};
        if (TakeRows(Back, Strip)) Collect(Strip.Left, Strip.Right);
    }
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
