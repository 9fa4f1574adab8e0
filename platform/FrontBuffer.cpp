// The front buffer: a compare of the changed bands, row by row, that copies only what differs.
#include "FrontBuffer.h"

#include "Blit.h" // RowGroup, the width of a group that the compiler's vectoriser takes

#include <algorithm> // std::fill, std::min, std::max

namespace {

// Takes in pixel X of a row if it differs, and marks its column; true if it did.
inline bool TakePixel(const uint32_t* __restrict Back, uint32_t* __restrict Front, int32_t X) {
    const uint32_t Shown = Back[X] | TFrontBuffer::Opaque;
    if (Front[X] == Shown) return false;
    Front[X] = Shown;
    return true;
}

} // namespace

void TFrontBuffer::SetSize(int32_t Width, int32_t Height) {
    FBits.assign(static_cast<size_t>(Width) * Height, Opaque);
    FWidth = Width;
    FHeight = Height;
    FTop.assign(Width, 0);
    FBottom.assign(Width, 0);
    FDiffering.clear();
}

const std::vector<TRect>& TFrontBuffer::Update(const TDirectDrawSurface& Back, const TChangedRects& Changed) {
    FDiffering.clear();
    for (const TRect& R : Changed)
        if (TakeBand(Back.Bits(), R)) Collect(R.Left, R.Right);
    return FDiffering;
}

bool TFrontBuffer::TakeBand(const uint32_t* Back, const TRect& R) {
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
