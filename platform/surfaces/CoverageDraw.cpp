// The coverage draw: a picture whose top byte is how much of each pixel it covers, laid over a surface.
#include "Surfaces.h"

#include "Blit.h" // KELVRA_CLONED, SourcePixels

#include <algorithm> // std::max, std::min of the clipped edges
#include <array>     // the stack row of a stretched draw
#include <vector>    // the copy of a surface drawn onto itself

namespace {

// One source pixel scaled by Strength (1 to 256): its colour and its coverage alike, two channels at a time.
KELVRA_LOOP uint32_t Scaled(uint32_t P, uint32_t Strength) {
    const uint32_t RedBlue = (P & 0x00FF00FFu) * Strength >> 8 & 0x00FF00FFu;
    const uint32_t AlphaGreen = (P >> 8 & 0x00FF00FFu) * Strength >> 8 & 0x00FF00FFu;
    return RedBlue | AlphaGreen << 8;
}

// One source pixel, 0xAARRGGBB with its colour already scaled by its coverage A, laid over G: each channel
// becomes s + g × (256 − a) / 256, the blended draw's measure of a blend. Over black that is the colour
// itself, over white the colour plus what the coverage leaves of the ground: never darker than either at an
// edge. s ≤ a, so no channel carries into the next.
KELVRA_LOOP uint32_t Over(uint32_t P, uint32_t G) {
    const uint32_t Left = 256 - (P >> 24);
    const uint32_t Ground =
        ((G & 0x00FF00FFu) * Left >> 8 & 0x00FF00FFu) | ((G & 0x0000FF00u) * Left >> 8 & 0x0000FF00u);
    return (P >> 24) == 0 ? G : (P & 0x00FFFFFFu) + Ground;
}

// Lays Width source pixels over Width target pixels, scaled by Strength, so that a fade multiplies into the
// coverage. A body of whole groups and its tail, as the blits of Blit.h, so that the body vectorises.
KELVRA_CLONED void CoverRow(uint32_t* __restrict D, const uint32_t* __restrict S, int32_t Width,
                            uint32_t Strength) {
    const int32_t Body = Width & ~(RowGroup - 1);
    if (Strength >= 256) {
        for (int32_t X = 0; X != Body; ++X) D[X] = Over(S[X], D[X]);
        for (int32_t X = Body; X < Width; ++X) D[X] = Over(S[X], D[X]);
        return;
    }
    for (int32_t X = 0; X != Body; ++X) D[X] = Over(Scaled(S[X], Strength), D[X]);
    for (int32_t X = Body; X < Width; ++X) D[X] = Over(Scaled(S[X], Strength), D[X]);
}

// The source index under the centre of destination pixel I, for N destination pixels over M source ones.
int64_t Nearest(int64_t I, int64_t N, int64_t M) {
    return static_cast<int64_t>((2 * static_cast<uint64_t>(I) + 1) * static_cast<uint64_t>(M) /
                                (2 * static_cast<uint64_t>(N)));
}

// Pixels sampled per piece of a stretched row: a row on the stack, so that the draw never allocates.
constexpr int64_t RowPiece = 256;

} // namespace

void TDirectDrawSurface::DrawCoverage(const TRect& Dest, const TRect& Src, const TDirectDrawSurface* Source,
                                      int32_t Strength) {
    if (Strength <= 0 || !Source || !Source->HasPixels() || !HasPixels()) return;
    if (Dest.Empty() || Src.Empty()) return;
    if (Src.Left < 0 || Src.Top < 0 || Src.Right > Source->Width() || Src.Bottom > Source->Height()) return;
    const int64_t DestWidth = int64_t(Dest.Right) - Dest.Left, DestHeight = int64_t(Dest.Bottom) - Dest.Top;
    const int64_t DL = std::max<int64_t>(Dest.Left, 0), DT = std::max<int64_t>(Dest.Top, 0);
    const int64_t DR = std::min<int64_t>(Dest.Right, FWidth), DB = std::min<int64_t>(Dest.Bottom, FHeight);
    if (DR <= DL || DB <= DT) return;
    Drew({TDrawRecord::TKind::Cover,
          false,
          Strength,
          Dest,
          Src,
          {static_cast<int32_t>(DL), static_cast<int32_t>(DT), static_cast<int32_t>(DR),
           static_cast<int32_t>(DB)},
          Source,
          Source->Version()});
    const uint32_t Scale = static_cast<uint32_t>(std::min(Strength, 256));
    std::vector<uint32_t> Aside;
    const uint32_t* From = SourcePixels(Source->Bits(), FBits.data(), FBits.size(), Aside);
    const int32_t Pitch = Source->Width();
    const bool OneToOne = DestWidth == Src.Width() && DestHeight == Src.Height();
    if (OneToOne) {
        for (int64_t Y = DT; Y < DB; ++Y)
            CoverRow(FBits.data() + Y * FWidth + DL,
                     From + (Src.Top + Y - Dest.Top) * Pitch + Src.Left + (DL - Dest.Left),
                     static_cast<int32_t>(DR - DL), Scale);
        return;
    }
    // Another size: the nearest source pixel of each, as the scaled draw samples. The columns sampled are
    // the same in every row: found once for each piece of RowPiece pixels, by stepping the sampling's
    // numerator (2x + 1) × M over 2N rather than dividing for every pixel; each row then gathers them.
    std::array<uint32_t, RowPiece> Columns, Row;
    const uint64_t Over2N = 2 * static_cast<uint64_t>(DestWidth),
                   Step = 2 * static_cast<uint64_t>(Src.Width());
    for (int64_t X = DL; X < DR; X += RowPiece) {
        const int64_t Count = std::min(RowPiece, DR - X);
        uint64_t Column = static_cast<uint64_t>(Nearest(X - Dest.Left, DestWidth, Src.Width()));
        uint64_t Rest = (2 * static_cast<uint64_t>(X - Dest.Left) + 1) * static_cast<uint64_t>(Src.Width()) -
                        Column * Over2N;
        for (int64_t K = 0; K < Count; ++K) {
            Columns[static_cast<std::size_t>(K)] = static_cast<uint32_t>(Column);
            for (Rest += Step; Rest >= Over2N; Rest -= Over2N) ++Column;
        }
        for (int64_t Y = DT; Y < DB; ++Y) {
            const uint32_t* SourceRow =
                From + (Src.Top + Nearest(Y - Dest.Top, DestHeight, Src.Height())) * Pitch + Src.Left;
            for (int64_t K = 0; K < Count; ++K)
                Row[static_cast<std::size_t>(K)] = SourceRow[Columns[static_cast<std::size_t>(K)]];
            CoverRow(FBits.data() + Y * FWidth + X, Row.data(), static_cast<int32_t>(Count), Scale);
        }
    }
}
