// The coverage draw: a picture whose top byte is how much of each pixel it covers, laid over a surface.
#include "Surfaces.h"

#include "Blit.h" // KELVRA_CLONED, SourcePixels

#include <algorithm> // std::max, std::min of the clipped edges
#include <array>     // the stack row of a stretched draw
#include <cstring>   // std::memcpy of a group of pixels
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

// RowGroup pixels, and the same pixels seen as pairs of 16-bit halves: a channel times a coverage or a
// strength of at most 256 fits in a half, so that the blend multiplies sixteen bits at a time (one cheap
// instruction for a group) rather than thirty-two, with the same products. Groups go in and out of the
// helpers below by reference, never by value: a 32-byte vector as an argument or a result travels in a
// register with AVX and in memory without, two conventions for the two clones of each draw.
using TGroup = uint32_t __attribute__((vector_size(4 * RowGroup)));
using THalves = uint16_t __attribute__((vector_size(4 * RowGroup)));

// Each 16-bit half of X times the half of By, the top byte of each product kept: per channel, c × b >> 8.
KELVRA_LOOP void TimesHalves(TGroup& X, const TGroup& By) {
    X = reinterpret_cast<TGroup>(reinterpret_cast<THalves>(X) * reinterpret_cast<THalves>(By) >> 8);
}

// Scaled, a group at a time, in place.
KELVRA_LOOP void ScaleGroup(TGroup& P, const TGroup& Pair) {
    TGroup RedBlue = P & 0x00FF00FFu, AlphaGreen = P >> 8 & 0x00FF00FFu;
    TimesHalves(RedBlue, Pair);
    TimesHalves(AlphaGreen, Pair);
    P = RedBlue | AlphaGreen << 8;
}

// Over, a group at a time: P laid over the target's group G, in place.
KELVRA_LOOP void OverGroup(const TGroup& P, TGroup& G) {
    const TGroup A = P >> 24, Left = 256 - A;
    TGroup RedBlue = G & 0x00FF00FFu, Green = G >> 8 & 0xFFu;
    TimesHalves(RedBlue, Left | Left << 16);
    TimesHalves(Green, Left);
    G = A == 0 ? G : (P & 0x00FFFFFFu) + (RedBlue | Green << 8);
}

// True when no pixel of the group at S covers anything: the group leaves its target as it is.
KELVRA_LOOP bool Uncovered(const uint32_t* S) {
    TGroup P;
    std::memcpy(&P, S, sizeof P);
    uint64_t Words[sizeof(TGroup) / 8];
    const TGroup Coverage = P & 0xFF000000u;
    std::memcpy(Words, &Coverage, sizeof Words);
    uint64_t Any = 0;
    for (const uint64_t Word : Words) Any |= Word;
    return Any == 0;
}

// The group of source pixels from S, scaled by the strength's Pair unless Whole, laid over the target's
// group at D, into Out.
KELVRA_LOOP void CoverGroup(TGroup& Out, const uint32_t* D, const uint32_t* S, bool Whole,
                            const TGroup& Pair) {
    TGroup P;
    std::memcpy(&P, S, sizeof P);
    if (!Whole) ScaleGroup(P, Pair);
    std::memcpy(&Out, D, sizeof Out);
    OverGroup(P, Out);
}

// Lays Width source pixels over Width target pixels, scaled by Strength, so that a fade multiplies into the
// coverage, a group at a time. A group that covers nothing is skipped: a letter's box holds many, between
// and inside its strokes. A row of a group or more ends with the group of its last pixels, worked out
// before any pixel is written: where it overlaps the group before, both give the same pixels from the
// same target. A shorter row goes a pixel at a time.
KELVRA_LOOP void CoverRow(uint32_t* __restrict D, const uint32_t* __restrict S, int32_t Width,
                          uint32_t Strength) {
    const bool Whole = Strength >= 256;
    const TGroup Pair = TGroup{} + (Strength | Strength << 16);
    if (Width < RowGroup) {
        for (int32_t X = 0; X < Width; ++X) D[X] = Over(Whole ? S[X] : Scaled(S[X], Strength), D[X]);
        return;
    }
    const int32_t Last = Width - RowGroup;
    const bool LastCovers = !Uncovered(S + Last);
    TGroup LastGroup{};
    if (LastCovers) CoverGroup(LastGroup, D + Last, S + Last, Whole, Pair);
    for (int32_t X = 0; X < Last; X += RowGroup) {
        if (Uncovered(S + X)) continue;
        TGroup Out;
        CoverGroup(Out, D + X, S + X, Whole, Pair);
        std::memcpy(D + X, &Out, sizeof Out);
    }
    if (LastCovers) std::memcpy(D + Last, &LastGroup, sizeof LastGroup);
}

// The source index under the centre of destination pixel I, for N destination pixels over M source ones.
int64_t Nearest(int64_t I, int64_t N, int64_t M) {
    return static_cast<int64_t>((2 * static_cast<uint64_t>(I) + 1) * static_cast<uint64_t>(M) /
                                (2 * static_cast<uint64_t>(N)));
}

// Pixels sampled per piece of a stretched row: a row on the stack, so that the draw never allocates.
constexpr int64_t RowPiece = 256;

// A piece of a stretched draw: Count target columns, each sampling its source column of Columns, in the
// target rows [Top, Bottom) from Row on, Pitch pixels apart. Target row Y samples the source row under
// it, of Rows source rows from Source over Height target rows from YZero, SourcePitch pixels apart.
struct TGathered {
    uint32_t* Row;
    int64_t Pitch, Top, Bottom, YZero, Height, Rows;
    const uint32_t* Source;
    int64_t SourcePitch;
    const uint32_t* Columns;
    int32_t Count;
    uint32_t Strength;
};

// Each row of the piece gathered from its source row and laid over the target by CoverRow, in one call.
KELVRA_CLONED void CoverGathered(const TGathered& G) {
    std::array<uint32_t, RowPiece> Row;
    uint32_t* D = G.Row;
    for (int64_t Y = G.Top; Y < G.Bottom; ++Y, D += G.Pitch) {
        const uint32_t* SourceRow = G.Source + Nearest(Y - G.YZero, G.Height, G.Rows) * G.SourcePitch;
        for (int32_t K = 0; K < G.Count; ++K) Row[static_cast<std::size_t>(K)] = SourceRow[G.Columns[K]];
        CoverRow(D, Row.data(), G.Count, G.Strength);
    }
}

// Rows rows laid as CoverRow lays one, each Width pixels, the target's Pitch and the source's SourcePitch
// pixels apart: a letter's rows in one call, rather than a call for each of its rows of some twenty pixels.
KELVRA_CLONED void CoverRows(uint32_t* __restrict D, int64_t Pitch, const uint32_t* __restrict S,
                             int64_t SourcePitch, int32_t Width, int64_t Rows, uint32_t Strength) {
    for (int64_t Y = 0; Y < Rows; ++Y, D += Pitch, S += SourcePitch) CoverRow(D, S, Width, Strength);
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
          {static_cast<int32_t>(DL), static_cast<int32_t>(DT), static_cast<int32_t>(DR),
           static_cast<int32_t>(DB)},
          Source,
          Source->Version()});
    const uint32_t Scale = static_cast<uint32_t>(std::min(Strength, 256));
    std::vector<uint32_t> Aside;
    const uint32_t* From = SourcePixels(Source->Bits(), FBits.data(), FBits.size(), Aside);
    const int32_t Pitch = Source->Width();
    const bool OneToOne = DestWidth == Src.Width() && DestHeight == Src.Height();
    if (OneToOne)
        return CoverRows(FBits.data() + DT * FWidth + DL, FWidth,
                         From + (Src.Top + DT - Dest.Top) * Pitch + Src.Left + (DL - Dest.Left), Pitch,
                         static_cast<int32_t>(DR - DL), DB - DT, Scale);
    // Another size: the nearest source pixel of each, as the scaled draw samples. The columns sampled are
    // the same in every row: found once for each piece of RowPiece pixels, by stepping the sampling's
    // numerator (2x + 1) × M over 2N rather than dividing for every pixel; each row then gathers them.
    std::array<uint32_t, RowPiece> Columns;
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
        CoverGathered({FBits.data() + DT * FWidth + X, FWidth, DT, DB, Dest.Top, DestHeight, Src.Height(),
                       From + int64_t(Src.Top) * Pitch + Src.Left, Pitch, Columns.data(),
                       static_cast<int32_t>(Count), Scale});
    }
}
