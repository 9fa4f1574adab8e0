// The blended draw: a source rectangle mixed into a destination rectangle with an integer alpha.
#include "Surfaces.h"

#include "Blit.h" // the inner copy and blend loops

#include <algorithm> // std::max, std::min
#include <array>     // the stack row of a stretched draw
#include <vector>    // the copy of a surface drawn onto itself

namespace {

// From this alpha on the source is copied unblended.
constexpr int32_t FullAlpha = 255;

// Pixels sampled per piece of a stretched row: a row on the stack, so that the draw never allocates.
constexpr int64_t RowPiece = 256;

// Full strength is a plain copy; anything weaker is blended, each channel rounded down (MixBytes).
KELVRA_CLONED void Mix(const TBlit& B, bool Transparent, int32_t Alpha) {
    if (Alpha >= FullAlpha)
        BlitCopy(B, Transparent);
    else
        BlitBlend(B, Transparent, Alpha);
}

// The source index under the centre of destination pixel I, for N destination pixels over M source ones.
// I < 2^32 and M < 2^31, so the product stays below 2^64.
int64_t Nearest(int64_t I, int64_t N, int64_t M) {
    return static_cast<int64_t>((2 * static_cast<uint64_t>(I) + 1) * static_cast<uint64_t>(M) /
                                (2 * static_cast<uint64_t>(N)));
}

} // namespace

void TDirectDrawSurface::DrawAlpha(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source,
                                   bool Transparent, int32_t Alpha) {
    const TPass Pass = BeginDraw(Source);
    BlendedDraw(Dest, Src, Source, Transparent, Alpha, Whole(), Pass);
}

void TDirectDrawSurface::BlendedDraw(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source,
                                     bool Transparent, int32_t Alpha, const TRect& Bounds, TPass Pass) {
    if (Alpha <= 0 || !Source || !Source->HasPixels() || !HasPixels()) return;
    if (Dest.Empty() || Src.Empty()) return;
    // Unlike the point draw, the source rectangle is not clipped: one that leaves the source draws nothing.
    if (Src.Left < 0 || Src.Top < 0 || Src.Right > Source->Width() || Src.Bottom > Source->Height()) return;

    // 64 bits, so that far-off destinations cannot overflow while they are clipped.
    const int64_t DestWidth = int64_t(Dest.Right) - Dest.Left, DestHeight = int64_t(Dest.Bottom) - Dest.Top;
    int64_t DL = std::max<int64_t>(Dest.Left, Bounds.Left), DT = std::max<int64_t>(Dest.Top, Bounds.Top);
    int64_t DR = std::min<int64_t>(Dest.Right, Bounds.Right),
            DB = std::min<int64_t>(Dest.Bottom, Bounds.Bottom);
    if (DR <= DL || DB <= DT) return;
    const bool OneToOne = DestWidth == Src.Width() && DestHeight == Src.Height();
    // One to one, rows of the colour key alone above and below the source's pixels would draw nothing.
    if (OneToOne && Transparent) {
        const int64_t SL = Src.Left + (DL - Dest.Left), ST = Src.Top + (DT - Dest.Top);
        const TRows Ink =
            Source->InkedRows({static_cast<int32_t>(SL), static_cast<int32_t>(ST),
                               static_cast<int32_t>(SL + (DR - DL)), static_cast<int32_t>(ST + (DB - DT))});
        if (Ink.Empty()) return;
        DB = DT + (Ink.Bottom - ST);
        DT += Ink.Top - ST;
    }

    if (Pass != TPass::Again)
        Drew({TDrawRecord::TKind::Alpha,
              Transparent,
              Alpha,
              Dest,
              Src,
              {static_cast<int32_t>(DL), static_cast<int32_t>(DT), static_cast<int32_t>(DR),
               static_cast<int32_t>(DB)},
              Source,
              Source->Version()});
    if (Pass == TPass::Kept) return;
    const int32_t SourcePitch = Source->Width();
    std::vector<uint32_t> Aside;
    const uint32_t* From = SourcePixels(Source->Bits(), FBits.data(), FBits.size(), Aside);
    if (OneToOne) {
        // One to one: the clipped destination edges move the source edges by as much.
        const uint32_t* First =
            From + (Src.Top + (DT - Dest.Top)) * SourcePitch + Src.Left + (DL - Dest.Left);
        Mix({FBits.data() + DT * FWidth + DL, FWidth, First, SourcePitch, static_cast<int32_t>(DR - DL),
             static_cast<int32_t>(DB - DT)},
            Transparent, Alpha);
        return;
    }

    // Another size: the whole source is stretched over the whole destination, nearest pixel, and only the
    // part on this surface is drawn. Each piece of a target row is sampled onto the stack and then goes
    // through the same inner loops as a one-to-one draw.
    std::array<uint32_t, RowPiece> Row;
    for (int64_t Y = DT; Y < DB; ++Y) {
        const int64_t SourceY = Src.Top + Nearest(Y - Dest.Top, DestHeight, Src.Height());
        const uint32_t* SourceRow = From + SourceY * SourcePitch + Src.Left;
        for (int64_t X = DL; X < DR; X += RowPiece) {
            const int64_t Count = std::min(RowPiece, DR - X);
            for (int64_t K = 0; K < Count; ++K)
                Row[K] = SourceRow[Nearest(X + K - Dest.Left, DestWidth, Src.Width())];
            Mix({FBits.data() + Y * FWidth + X, FWidth, Row.data(), 0, static_cast<int32_t>(Count), 1},
                Transparent, Alpha);
        }
    }
}
