// The low half of every draw: loops over rectangles that the caller has already validated and clipped.
#pragma once

#include <cstdint> // pixel and coordinate types

// One clipped copy: Width × Height pixels from Src to Dst; pitches are in pixels, not bytes.
struct TBlit {
    uint32_t* Dst;
    int32_t DstPitch;
    const uint32_t* Src;
    int32_t SrcPitch;
    int32_t Width;
    int32_t Height;
};

// Copies every pixel, or with Transparent every pixel but the colour key 0. The select form
// (d = s ? s : d) lets the compiler vectorise the keyed copy at the baseline instruction set.
inline void BlitCopy(const TBlit& B, bool Transparent) {
    for (int32_t Row = 0; Row < B.Height; ++Row) {
        uint32_t* __restrict D = B.Dst + static_cast<intptr_t>(Row) * B.DstPitch;
        const uint32_t* __restrict S = B.Src + static_cast<intptr_t>(Row) * B.SrcPitch;
        if (Transparent) {
            for (int32_t X = 0; X < B.Width; ++X) D[X] = S[X] ? S[X] : D[X];
        } else {
            for (int32_t X = 0; X < B.Width; ++X) D[X] = S[X];
        }
    }
}

// Mixes one source pixel into one target pixel with 0 < Alpha < 256. Each channel becomes
// d + (s - d) * Alpha / 256 rounded down (towards minus infinity), written as
// (s * Alpha + d * (256 - Alpha)) >> 8, a weighted mean that never leaves 0..255. Red and blue share one
// word under the mask 0x00FF00FF: each lane's sum stays below 2^16, so no carry reaches the other lane.
inline uint32_t BlendPixel(uint32_t S, uint32_t D, uint32_t Alpha) {
    const uint32_t Rest = 256 - Alpha;
    const uint32_t RedBlue = (((S & 0xFF00FFu) * Alpha + (D & 0xFF00FFu) * Rest) >> 8) & 0xFF00FFu;
    const uint32_t Green = (((S & 0x00FF00u) * Alpha + (D & 0x00FF00u) * Rest) >> 8) & 0x00FF00u;
    return RedBlue | Green;
}

// The blend of one pixel, or with Transparent the target's own pixel under the colour key 0: a select,
// which vectorises.
inline uint32_t BlendKeyed(uint32_t S, uint32_t D, uint32_t Alpha, bool Transparent) {
    return S != 0 || !Transparent ? BlendPixel(S, D, Alpha) : D;
}

// One row of BlitBlend. At -O2 GCC's vectoriser (its very-cheap cost model) takes only loops that need
// no run-time alias check and whose trip count is a known multiple of the vector width: hence restrict
// parameters, and a body of whole groups of four pixels before the tail.
inline void BlendRow(uint32_t* __restrict D, const uint32_t* __restrict S, int32_t Width, uint32_t Alpha,
                     bool Transparent) {
    const int32_t Body = Width & ~3;
    for (int32_t X = 0; X < Body; ++X) D[X] = BlendKeyed(S[X], D[X], Alpha, Transparent);
    for (int32_t X = Body; X < Width; ++X) D[X] = BlendKeyed(S[X], D[X], Alpha, Transparent);
}

// Blends every pixel, or with Transparent every pixel but the colour key 0, with 0 < Alpha < 256.
inline void BlitBlend(const TBlit& B, bool Transparent, int32_t Alpha) {
    for (int32_t Row = 0; Row < B.Height; ++Row)
        BlendRow(B.Dst + static_cast<intptr_t>(Row) * B.DstPitch,
                 B.Src + static_cast<intptr_t>(Row) * B.SrcPitch, B.Width, static_cast<uint32_t>(Alpha),
                 Transparent);
}

// One axis of a scaled copy in exact fractions, so that no rounding error builds up along a line:
// destination pixel K of the span samples source pixel floor((Rem + K * Step) / Den), counted from the
// first one sampled, where Step = Whole * Den + Frac.
struct TStretchAxis {
    int64_t Rem;   // where the first destination pixel falls within its source pixel, 0 <= Rem < Den
    int64_t Whole; // whole source pixels passed per destination pixel
    int64_t Frac;  // and the fraction, 0 <= Frac < Den
    int64_t Den;
    int32_t Count; // destination pixels in the span
};

// One clipped scaled copy. Src is the source pixel that the first destination pixel samples, and every
// pixel sampled lies inside the source; pitches are in pixels.
struct TStretch {
    uint32_t* Dst;
    int32_t DstPitch;
    const uint32_t* Src;
    int32_t SrcPitch;
    TStretchAxis X, Y;
};

// One destination pixel further along an axis: Index is the source offset sampled, Rem its remainder.
inline void StretchStep(const TStretchAxis& A, int64_t& Index, int64_t& Rem) {
    Index += A.Whole;
    Rem += A.Frac;
    if (Rem >= A.Den) {
        Rem -= A.Den;
        ++Index;
    }
}

// Copies the nearest source pixels, or with Transparent all but the colour key 0. The source columns of
// a run of destination columns are worked out once, on the stack, and serve every row; a wider span goes
// in several runs, so that a draw never allocates.
inline void BlitStretch(const TStretch& B, bool Transparent) {
    constexpr int32_t Run = 1024;
    int32_t Columns[Run];
    int64_t Column = 0, ColumnRem = B.X.Rem;
    for (int32_t First = 0; First < B.X.Count; First += Run) {
        const int32_t Width = B.X.Count - First < Run ? B.X.Count - First : Run;
        const int64_t RunStart = Column;
        // Every sample lies inside the source, so offsets within one run fit the source's width.
        for (int32_t X = 0; X < Width; ++X) {
            Columns[X] = static_cast<int32_t>(Column - RunStart);
            StretchStep(B.X, Column, ColumnRem);
        }
        int64_t SrcRow = 0, RowRem = B.Y.Rem;
        for (int32_t Row = 0; Row < B.Y.Count; ++Row) {
            uint32_t* __restrict D = B.Dst + static_cast<intptr_t>(Row) * B.DstPitch + First;
            const uint32_t* __restrict S = B.Src + SrcRow * B.SrcPitch + RunStart;
            if (Transparent) {
                for (int32_t X = 0; X < Width; ++X) {
                    const uint32_t P = S[Columns[X]];
                    D[X] = P ? P : D[X];
                }
            } else {
                for (int32_t X = 0; X < Width; ++X) D[X] = S[Columns[X]];
            }
            StretchStep(B.Y, SrcRow, RowRem);
        }
    }
}
