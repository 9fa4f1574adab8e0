// The copy of a show's back surface into the caller's RGBA or BGRA pixels.
#include "Canvas.h"

#include <cstring> // std::memcpy: rows of the caller's buffer need not be aligned to 4 bytes

namespace kelvra {

namespace {

// 0x00RRGGBB as the bytes R, G, B, 255 (read as a little-endian word: 0xFFBBGGRR).
inline uint32_t Rgba(uint32_t Pixel) {
    return 0xFF000000u | (Pixel & 0x0000FF00u) | (Pixel >> 16 & 0xFFu) | (Pixel & 0xFFu) << 16;
}
// 0x00RRGGBB as the bytes B, G, R, 255: the surface's own order, with A set.
inline uint32_t Bgra(uint32_t Pixel) { return 0xFF000000u | Pixel; }

// One row; the word is stored through memcpy, which the compiler turns into plain (vector) stores.
template <uint32_t (*Convert)(uint32_t)>
void CopyRow(const uint32_t* Source, uint8_t* Target, int32_t Width) {
    for (int32_t X = 0; X < Width; ++X) {
        const uint32_t Word = Convert(Source[X]);
        std::memcpy(Target + 4 * X, &Word, sizeof Word);
    }
}

} // namespace

void CopyRects(const TDirectDrawSurface& Back, std::span<const TRect> Rects, uint8_t* Pixels, int32_t Stride,
               PixelOrder Order) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the pixel words are written little-endian");
    const auto Row = Order == PixelOrder::RGBA ? CopyRow<Rgba> : CopyRow<Bgra>;
    for (const TRect& R : Rects)
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            Row(Back.Bits() + size_t(Y) * size_t(Back.Width()) + R.Left,
                Pixels + size_t(Y) * size_t(Stride) + 4 * size_t(R.Left), R.Right - R.Left);
}

} // namespace kelvra
