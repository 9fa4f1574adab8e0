// A show's canvas: its size and background, and the copy of the back surface into the caller's pixels.
#pragma once

#include "kelvra/kelvra.hpp"            // the byte orders a frame is written in
#include "platform/surfaces/Surfaces.h" // the back surface, 0x00RRGGBB
#include "scene/Scene.h"                // the scene a canvas is made for

#include <cstdint> // sizes and pixels
#include <span>    // the rectangles to copy

namespace kelvra {

// The drawing area a show's lines are placed and checked on: the scene's size. The frame loop still clears
// it to 0 whatever the scene's background, as the window and the exporter do; the background, and the
// coverage in A where it is transparent, come in here when they draw it.
struct TCanvas {
    int32_t Width;
    int32_t Height;
};

inline TCanvas CanvasOf(const TScene& Scene) { return {Scene.Width, Scene.Height}; }

// Writes the pixels of Back within Rects into Pixels, which has Back's size and rows Stride bytes apart, in
// Order, with A 255 on an opaque canvas. Trusts its arguments: the interface has checked them, and the
// rectangles lie on Back.
void CopyRects(const TDirectDrawSurface& Back, std::span<const TRect> Rects, uint8_t* Pixels, int32_t Stride,
               PixelOrder Order);

} // namespace kelvra
