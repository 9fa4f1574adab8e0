// A show's canvas: its size and background, and the copy of the back surface into the caller's pixels.
#pragma once

#include "kelvra/kelvra.hpp"            // the byte orders a frame is written in
#include "platform/surfaces/Surfaces.h" // the back surface, 0x00RRGGBB
#include "scene/Scene.h"                // the scene a canvas is made for

#include <cstdint> // sizes and pixels
#include <span>    // the rectangles to copy

namespace kelvra {

// Until scenes give a size and a background of their own, every show draws on the window's drawing area,
// opaque black.
struct TCanvas {
    int32_t Width = 673;
    int32_t Height = 345;
    bool Transparent = false;
};

inline TCanvas CanvasOf(const TScene&) { return {}; }

// Writes the pixels of Back within Rects into Pixels, which has Back's size and rows Stride bytes apart, in
// Order, with A 255 on an opaque canvas. Trusts its arguments: the interface has checked them, and the
// rectangles lie on Back.
void CopyRects(const TDirectDrawSurface& Back, std::span<const TRect> Rects, uint8_t* Pixels, int32_t Stride,
               PixelOrder Order);

} // namespace kelvra
