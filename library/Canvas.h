// The copy of a show's canvas into the caller's pixels.
#pragma once

#include "platform/surfaces/Surfaces.h" // the rectangles to copy

#include <cstdint> // sizes and pixels
#include <span>    // the rectangles to copy

namespace kelvra {

// Writes the pixels of Canvas (Width pixels a row) within Rects into Pixels, which has the canvas's size
// and rows Stride bytes apart, as B, G, R, A when Bgra, else R, G, B, A. Without Alpha the canvas is the
// back surface, 0x00RRGGBB, and A is 255; with it the canvas holds 0xAARRGGBB and A is copied. Trusts its
// arguments: the interface has checked them, and the rectangles lie on the canvas.
void CopyRects(const uint32_t* Canvas, int32_t Width, std::span<const TRect> Rects, uint8_t* Pixels,
               int32_t Stride, bool Bgra, bool Alpha);

} // namespace kelvra
