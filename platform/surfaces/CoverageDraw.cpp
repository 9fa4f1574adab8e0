// The coverage draw: a picture whose top byte is how much of each pixel it covers, laid over a surface.
#include "Surfaces.h"

#include "Blit.h" // KELVRA_CLONED, SourcePixels

#include <algorithm> // std::max, std::min
#include <vector>    // the copy of a surface drawn onto itself

namespace {

// Lays Width source pixels over Width target pixels. A source pixel is 0xAARRGGBB with its colour already
// scaled by its coverage A; Strength (1 to 256) scales both, so that a fade multiplies into the coverage.
// Each channel becomes s + d × (255 − a) / 255: over black the colour itself, over white colour plus what
// the coverage leaves of the ground, never darker than either at an edge.
KELVRA_CLONED void CoverRow(uint32_t* __restrict D, const uint32_t* __restrict S, int32_t Width,
                            uint32_t Strength) {
    for (int32_t X = 0; X < Width; ++X) {
        const uint32_t P = S[X];
        if ((P >> 24) == 0) continue;
        const uint32_t A = ((P >> 24) * Strength + 128) >> 8;
        const uint32_t Left = 255 - A;
        uint32_t Out = 0;
        for (int Shift : {16, 8, 0}) {
            const uint32_t Ink = ((P >> Shift & 0xFF) * Strength + 128) >> 8;
            const uint32_t Ground = ((D[X] >> Shift & 0xFF) * Left + 127) / 255;
            Out |= std::min<uint32_t>(255, Ink + Ground) << Shift;
        }
        D[X] = Out;
    }
}

// The source index under the centre of destination pixel I, for N destination pixels over M source ones.
int64_t Nearest(int64_t I, int64_t N, int64_t M) {
    return static_cast<int64_t>((2 * static_cast<uint64_t>(I) + 1) * static_cast<uint64_t>(M) /
                                (2 * static_cast<uint64_t>(N)));
}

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
          {static_cast<int32_t>(DL), static_cast<int32_t>(DT), static_cast<int32_t>(DR), static_cast<int32_t>(DB)},
          Source,
          Source->Version()});
    const uint32_t Scale = static_cast<uint32_t>(std::min(Strength, 256));
    std::vector<uint32_t> Aside;
    const uint32_t* From = SourcePixels(Source->Bits(), FBits.data(), FBits.size(), Aside);
    const int32_t Pitch = Source->Width();
    const bool OneToOne = DestWidth == Src.Width() && DestHeight == Src.Height();
    std::vector<uint32_t> Row;
    if (!OneToOne) Row.resize(static_cast<std::size_t>(DR - DL));
    for (int64_t Y = DT; Y < DB; ++Y) {
        uint32_t* Target = FBits.data() + Y * FWidth + DL;
        if (OneToOne) {
            CoverRow(Target, From + (Src.Top + Y - Dest.Top) * Pitch + Src.Left + (DL - Dest.Left),
                     static_cast<int32_t>(DR - DL), Scale);
            continue;
        }
        // Another size: the nearest source pixel of each, as the scaled draw samples.
        const uint32_t* SourceRow = From + (Src.Top + Nearest(Y - Dest.Top, DestHeight, Src.Height())) * Pitch;
        for (int64_t X = DL; X < DR; ++X)
            Row[static_cast<std::size_t>(X - DL)] = SourceRow[Src.Left + Nearest(X - Dest.Left, DestWidth, Src.Width())];
        CoverRow(Target, Row.data(), static_cast<int32_t>(DR - DL), Scale);
    }
}
