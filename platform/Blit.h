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
