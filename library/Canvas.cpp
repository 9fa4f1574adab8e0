// The copy of a show's canvas into the caller's RGBA or BGRA pixels.
#include "Canvas.h"

#include "platform/surfaces/Blit.h" // KELVRA_CLONED and KELVRA_LOOP: the copy built for AVX2 too

#include <cstring> // std::memcpy: rows of the caller's buffer need not be aligned to 4 bytes

namespace kelvra {

namespace {

// The top byte of a pixel in the caller's buffer: 255, or the canvas's own alpha.
template <bool Alpha> constexpr uint32_t A(uint32_t Pixel) { return Alpha ? Pixel & 0xFF000000u : 0xFF000000u; }
// 0xAARRGGBB as the bytes R, G, B, A (read as a little-endian word: 0xAABBGGRR).
template <bool Alpha> inline uint32_t ToRgba(uint32_t Pixel) {
    return A<Alpha>(Pixel) | (Pixel & 0x0000FF00u) | (Pixel >> 16 & 0xFFu) | (Pixel & 0xFFu) << 16;
}
// 0xAARRGGBB as the bytes B, G, R, A: the surface's own order (whose top byte is 0 without Alpha).
template <bool Alpha> inline uint32_t ToBgra(uint32_t Pixel) { return Alpha ? Pixel : 0xFF000000u | Pixel; }

// One row; the word is stored through memcpy, which the compiler turns into plain (vector) stores.
template <uint32_t (*Convert)(uint32_t)>
KELVRA_LOOP void CopyRow(const uint32_t* Source, uint8_t* Target, int32_t Width) {
    for (int32_t X = 0; X < Width; ++X) {
        const uint32_t Word = Convert(Source[X]);
        std::memcpy(Target + 4 * X, &Word, sizeof Word);
    }
}

// Every row of every rectangle in one call, built for AVX2 and for the baseline as the draws are: eight
// pixels to an instruction where the machine has it.
template <uint32_t (*Convert)(uint32_t)>
KELVRA_CLONED void CopyAll(const uint32_t* Canvas, int32_t Width, std::span<const TRect> Rects,
                           uint8_t* Pixels, int32_t Stride) {
    for (const TRect& R : Rects)
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            CopyRow<Convert>(Canvas + size_t(Y) * size_t(Width) + R.Left,
                             Pixels + size_t(Y) * size_t(Stride) + 4 * size_t(R.Left), R.Right - R.Left);
}

} // namespace

void CopyRects(const uint32_t* Canvas, int32_t Width, std::span<const TRect> Rects, uint8_t* Pixels,
               int32_t Stride, bool Bgra, bool Alpha) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the pixel words are written little-endian");
    const auto All = !Bgra ? (Alpha ? CopyAll<ToRgba<true>> : CopyAll<ToRgba<false>>)
                           : (Alpha ? CopyAll<ToBgra<true>> : CopyAll<ToBgra<false>>);
    All(Canvas, Width, Rects, Pixels, Stride);
}

} // namespace kelvra
