// The low half of every draw: loops over rectangles that the caller has already validated and clipped.
#pragma once

#include <algorithm> // std::min
#include <cstdint>   // pixel and coordinate types
#include <cstring>   // memcpy, the unkeyed row copy
#include <vector>    // the copy of a surface drawn onto itself

// Every row loop here takes restrict pointers, so source and target must not overlap (the outer parts
// copy a surface drawn onto itself first), and runs a body of whole groups before its tail. At -O2 GCC's
// vectoriser (its very-cheap cost model) takes only loops that need no run-time alias check and whose
// trip count is a known multiple of the vector width; at -O3 restrict spares the loops their versioning.
// A body counts up to Body with !=: with < GCC may rotate the loop into one whose trip count it no
// longer knows to be a whole number of groups. Colour-key tests are selects (d = s ? s : d), which
// vectorise at the baseline instruction set; check with -fopt-info-vec.

// Marks a draw's whole inner part, which GCC then builds twice, for AVX2 and for the baseline, and the
// loader picks the one that the machine runs: twice the pixels per instruction where AVX2 is there, and a
// binary that still runs everywhere. Not under ThreadSanitizer: it instruments the resolver that picks the
// clone, which the loader runs while relocating, before the sanitizer's run-time has started.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define KELVRA_CLONED __attribute__((target_clones("avx2", "default")))
#else
#define KELVRA_CLONED
#endif
// Every loop below is forced inline into the draw that calls it, so that it is built once per clone: a
// loop left out of line would be built for the baseline only.
#define KELVRA_LOOP inline __attribute__((always_inline))

// Pixels in one group of a row body: two SSE2 vectors, or one AVX2 vector.
constexpr int32_t RowGroup = 8;

// The pixels that a draw reads. A surface drawn onto itself is read from a copy kept in Aside, as if every
// source pixel were read before any is written; the only case that allocates, and never one of a frame.
inline const uint32_t* SourcePixels(const uint32_t* Source, const uint32_t* Target, size_t TargetCount,
                                    std::vector<uint32_t>& Aside) {
    if (Source != Target) return Source;
    Aside.assign(Target, Target + TargetCount);
    return Aside.data();
}

// One clipped copy: Width × Height pixels from Src to Dst; pitches are in pixels, not bytes.
struct TBlit {
    uint32_t* Dst;
    int32_t DstPitch;
    const uint32_t* Src;
    int32_t SrcPitch;
    int32_t Width;
    int32_t Height;
};

// Copies one row, or with Transparent every pixel of it but the colour key 0.
KELVRA_LOOP void CopyRow(uint32_t* __restrict D, const uint32_t* __restrict S, int32_t Width,
                         bool Transparent) {
    if (!Transparent) {
        std::memcpy(D, S, static_cast<size_t>(Width) * sizeof(uint32_t));
        return;
    }
    const int32_t Body = Width & ~(RowGroup - 1);
    for (int32_t X = 0; X != Body; ++X) D[X] = S[X] ? S[X] : D[X];
    for (int32_t X = Body; X < Width; ++X) D[X] = S[X] ? S[X] : D[X];
}

// Copies every pixel, or with Transparent every pixel but the colour key 0.
KELVRA_LOOP void BlitCopy(const TBlit& B, bool Transparent) {
    for (int32_t Row = 0; Row < B.Height; ++Row)
        CopyRow(B.Dst + static_cast<intptr_t>(Row) * B.DstPitch,
                B.Src + static_cast<intptr_t>(Row) * B.SrcPitch, B.Width, Transparent);
}

// Mixes Count bytes of S into D with 0 < Alpha < 256 and writes them to Mixed: each becomes
// d + (s - d) * Alpha / 256 rounded down (towards minus infinity), written as
// (s * Alpha + d * (256 - Alpha)) >> 8, a weighted mean that never leaves 0..255 and whose sum stays below
// 2^16. Byte by byte, so that the compiler can work in 16-bit lanes: eight multiplies to an SSE2
// instruction, sixteen to an AVX2 one.
KELVRA_LOOP void MixBytes(uint8_t* __restrict Mixed, const uint8_t* __restrict S, const uint8_t* __restrict D,
                          int32_t Count, uint32_t Alpha) {
    const uint32_t Rest = 256 - Alpha;
    const int32_t Body = Count & ~(4 * RowGroup - 1);
    for (int32_t I = 0; I != Body; ++I) Mixed[I] = static_cast<uint8_t>((S[I] * Alpha + D[I] * Rest) >> 8);
    for (int32_t I = Body; I < Count; ++I) Mixed[I] = static_cast<uint8_t>((S[I] * Alpha + D[I] * Rest) >> 8);
}

// The target pixel kept under the colour key 0, else the mixed one without its alpha byte; in masks rather
// than a select of two computed values, which GCC does not vectorise at -O2.
KELVRA_LOOP uint32_t KeepOrMixed(uint32_t S, uint32_t D, uint32_t Mixed) {
    const uint32_t Keep = S ? 0u : ~0u;
    return (D & Keep) | (Mixed & 0xFFFFFFu & ~Keep);
}

// Takes each mixed pixel, or with Transparent only those whose source pixel is not the colour key 0. A
// mixed pixel has no alpha byte.
KELVRA_LOOP void TakeMixed(uint32_t* __restrict D, const uint32_t* __restrict S,
                           const uint32_t* __restrict Mixed, int32_t Count, bool Transparent) {
    const int32_t Body = Count & ~(RowGroup - 1);
    if (!Transparent) {
        for (int32_t X = 0; X != Body; ++X) D[X] = Mixed[X] & 0xFFFFFFu;
        for (int32_t X = Body; X < Count; ++X) D[X] = Mixed[X] & 0xFFFFFFu;
        return;
    }
    for (int32_t X = 0; X != Body; ++X) D[X] = KeepOrMixed(S[X], D[X], Mixed[X]);
    for (int32_t X = Body; X < Count; ++X) D[X] = KeepOrMixed(S[X], D[X], Mixed[X]);
}

// Pixels of a row blended in one piece, on the stack: so that a draw never allocates.
constexpr int32_t BlendPiece = 256;

// One row of BlitBlend, piece by piece: the channels of source and target mixed byte by byte, then the
// mixed pixels taken.
KELVRA_LOOP void BlendRow(uint32_t* __restrict D, const uint32_t* __restrict S, int32_t Width, uint32_t Alpha,
                          bool Transparent) {
    uint32_t Mixed[BlendPiece];
    for (int32_t First = 0; First < Width; First += BlendPiece) {
        const int32_t Count = std::min(Width - First, BlendPiece);
        MixBytes(reinterpret_cast<uint8_t*>(Mixed), reinterpret_cast<const uint8_t*>(S + First),
                 reinterpret_cast<const uint8_t*>(D + First), Count * 4, Alpha);
        TakeMixed(D + First, S + First, Mixed, Count, Transparent);
    }
}

// Blends every pixel, or with Transparent every pixel but the colour key 0, with 0 < Alpha < 256.
KELVRA_LOOP void BlitBlend(const TBlit& B, bool Transparent, int32_t Alpha) {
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
KELVRA_LOOP void StretchStep(const TStretchAxis& A, int64_t& Index, int64_t& Rem) {
    Index += A.Whole;
    Rem += A.Frac;
    if (Rem >= A.Den) {
        Rem -= A.Den;
        ++Index;
    }
}

// The pixels of S at the given columns, in order.
KELVRA_LOOP void SampleRow(uint32_t* __restrict Sampled, const uint32_t* __restrict S,
                           const int32_t* __restrict Columns, int32_t Width) {
    for (int32_t X = 0; X < Width; ++X) Sampled[X] = S[Columns[X]];
}

// Copies the nearest source pixels, or with Transparent all but the colour key 0. The source columns of
// a run of destination columns are worked out once, on the stack, and serve every row; a wider span goes
// in several runs, so that a draw never allocates. Each source row is sampled once per run and then
// copied to every destination row that samples it; an axis at one to one needs no sampling at all.
KELVRA_LOOP void BlitStretch(const TStretch& B, bool Transparent) {
    constexpr int32_t Run = 1024;
    int32_t Columns[Run];
    uint32_t Sampled[Run];
    const bool OneToOne = B.X.Whole == 1 && B.X.Frac == 0;
    int64_t Column = 0, ColumnRem = B.X.Rem;
    for (int32_t First = 0; First < B.X.Count; First += Run) {
        const int32_t Width = B.X.Count - First < Run ? B.X.Count - First : Run;
        const int64_t RunStart = Column;
        // Every sample lies inside the source, so offsets within one run fit the source's width.
        for (int32_t X = 0; X < Width; ++X) {
            Columns[X] = static_cast<int32_t>(Column - RunStart);
            StretchStep(B.X, Column, ColumnRem);
        }
        int64_t SrcRow = 0, RowRem = B.Y.Rem, SampledRow = -1;
        for (int32_t Row = 0; Row < B.Y.Count; ++Row) {
            const uint32_t* Line = B.Src + SrcRow * B.SrcPitch + RunStart;
            if (!OneToOne) {
                if (SrcRow != SampledRow) SampleRow(Sampled, Line, Columns, Width);
                SampledRow = SrcRow;
                Line = Sampled;
            }
            CopyRow(B.Dst + static_cast<intptr_t>(Row) * B.DstPitch + First, Line, Width, Transparent);
            StretchStep(B.Y, SrcRow, RowRem);
        }
    }
}
