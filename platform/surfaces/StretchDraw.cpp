// The scaled draw: validation and clipping in exact arithmetic, then the inner nearest-pixel loop.
#include "Surfaces.h"

#include "Blit.h" // the inner scaled copy loop

#include <algorithm> // std::max, std::min
#include <optional>  // an axis that draws nothing
#include <vector>    // the copy of a surface drawn onto itself

// Destination pixel U of Dest (counted from 0) samples the source pixel under its centre:
// Src.Left + floor((2U + 1) * SrcWidth / (2 * DestWidth)), and the same down the rows. A same-size draw
// therefore maps one to one. As in the point draw, a source rectangle reaching beyond the source surface
// keeps its scale: destination pixels whose sample falls off the source are left alone, and nothing is
// read outside the source's pixels. So a same-size draw always equals the point draw.

namespace {

// A coordinate span times another can pass 2^63; these few products are worked out in 128 bits.
__extension__ typedef __int128 TWide;

bool Fits64(TWide N) { return N == static_cast<int64_t>(N); }

// N / D and N % D, in 64 bits whenever both fit there: a 128-bit division is a library call several times
// slower, and a letter's draw needs a handful of them.
TWide Quotient(TWide N, TWide D) {
    return Fits64(N) && Fits64(D) ? static_cast<int64_t>(N) / static_cast<int64_t>(D) : N / D;
}
TWide Remainder(TWide N, TWide D) {
    return Fits64(N) && Fits64(D) ? static_cast<int64_t>(N) % static_cast<int64_t>(D) : N % D;
}

// The smallest destination offset U >= 0 whose sample floor((2U + 1) * SW / (2 * DW)) is K or more, that
// is the least U with 2U + 1 >= 2 * K * DW / SW.
int64_t FirstSampling(int64_t K, int64_t SW, int64_t DW) {
    if (K <= 0) return 0;
    const TWide LeastOdd = Quotient(TWide(2) * K * DW + SW - 1, SW);
    return static_cast<int64_t>(LeastOdd / 2);
}

// One axis, as offsets within the destination rectangle: the span from Lo that lands on the target's span
// [TargetLo, TargetHi) and
// samples inside the source's span [SourceLo, SourceHi), the source coordinate sampled at Lo, and the
// exact stepping from there.
struct TAxisClip {
    int64_t Lo;
    int64_t FirstSource;
    TStretchAxis Axis;
};

std::optional<TAxisClip> ClipAxis(int64_t DestLo, int64_t DestHi, int64_t SrcLo, int64_t SrcHi,
                                  int64_t TargetLo, int64_t TargetHi, int64_t SourceLo, int64_t SourceHi) {
    const int64_t DW = DestHi - DestLo, SW = SrcHi - SrcLo;
    // The part of the source rectangle that lies in the source's span, as offsets from SrcLo.
    const int64_t InLo = std::max<int64_t>(0, SourceLo - SrcLo), InHi = std::min(SW, SourceHi - SrcLo);
    if (InHi <= InLo) return std::nullopt;
    const int64_t Lo = std::max(FirstSampling(InLo, SW, DW), TargetLo - DestLo);
    const int64_t Hi = std::min(FirstSampling(InHi, SW, DW), TargetHi - DestLo);
    if (Hi <= Lo) return std::nullopt;
    const TWide Num = TWide(2 * Lo + 1) * SW, Den = TWide(2) * DW;
    const TStretchAxis Axis{static_cast<int64_t>(Remainder(Num, Den)), SW / DW, 2 * (SW % DW), 2 * DW,
                            static_cast<int32_t>(Hi - Lo)};
    return TAxisClip{Lo, SrcLo + static_cast<int64_t>(Quotient(Num, Den)), Axis};
}

KELVRA_CLONED void Stretch(const TStretch& B, bool Transparent) { BlitStretch(B, Transparent); }

} // namespace

void TDirectDrawSurface::StretchDraw(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source,
                                     bool Transparent) {
    const TPass Pass = BeginDraw(Source);
    ScaledDraw(Dest, Src, Source, Transparent, Whole(), Pass);
}

void TDirectDrawSurface::ScaledDraw(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source,
                                    bool Transparent, const TRect& Bounds, TPass Pass) {
    if (!Source || !Source->HasPixels() || !HasPixels() || Dest.Empty() || Src.Empty()) return;
    const auto X =
        ClipAxis(Dest.Left, Dest.Right, Src.Left, Src.Right, Bounds.Left, Bounds.Right, 0, Source->Width());
    if (!X) return;
    // Destination rows that sample source rows of the colour key alone, above and below the source's
    // pixels, would draw nothing: only the inked rows count as the source's, as seen from the columns of
    // Src on it.
    TRows Rows{0, Source->Height()};
    if (Transparent) {
        Rows =
            Source->InkedRows({std::max(Src.Left, 0), std::max(Src.Top, 0),
                               std::min(Src.Right, Source->Width()), std::min(Src.Bottom, Source->Height())});
        if (Rows.Empty()) return;
    }
    const auto Y = ClipAxis(Dest.Top, Dest.Bottom, Src.Top, Src.Bottom, Bounds.Top, Bounds.Bottom, Rows.Top,
                            Rows.Bottom);
    if (!Y) return;
    // The clipped spans, where the draw may write.
    const int32_t Left = static_cast<int32_t>(Dest.Left + X->Lo),
                  Top = static_cast<int32_t>(Dest.Top + Y->Lo);
    if (Pass != TPass::Again)
        Drew({TDrawRecord::TKind::Stretch,
              Transparent,
              0,
              Dest,
              Src,
              {Left, Top, Left + X->Axis.Count, Top + Y->Axis.Count},
              Source,
              Source->Version()});
    if (Pass == TPass::Kept) return;
    std::vector<uint32_t> Aside;
    const uint32_t* From = SourcePixels(Source->Bits(), FBits.data(), FBits.size(), Aside);
    Stretch({FBits.data() + static_cast<size_t>(Top) * FWidth + Left, FWidth,
             From + Y->FirstSource * Source->Width() + X->FirstSource, Source->Width(), X->Axis, Y->Axis},
            Transparent);
}
