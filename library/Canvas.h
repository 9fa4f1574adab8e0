// The copy of a show's back surface into the caller's pixels.
#pragma once

#include "kelvra/kelvra.hpp"            // the byte orders a frame is written in
#include "platform/surfaces/Surfaces.h" // the back surface, 0x00RRGGBB

#include <cstdint> // sizes and pixels
#include <span>    // the rectangles to copy

namespace kelvra {

// Writes the pixels of Back within Rects into Pixels, which has Back's size and rows Stride bytes apart, in
// Order, with A 255. Trusts its arguments: the interface has checked them, and the
// rectangles lie on Back.
void CopyRects(const TDirectDrawSurface& Back, std::span<const TRect> Rects, uint8_t* Pixels, int32_t Stride,
               PixelOrder Order);

} // namespace kelvra
