// Transparent frames: a scene whose background is left out is played twice side by side, over black and
// over white, and each pixel's alpha and colour are solved from the two. The exporter and the library
// both play a transparent show so.
#pragma once

#include "Scene.h"                      // the scene played over each ground
#include "platform/surfaces/Surfaces.h" // the two plays' surfaces and where they changed

#include <cstdint> // pixels
#include <span>    // the rectangles solved
#include <vector>  // the rectangles of both plays

// The grounds the two plays are drawn over.
constexpr uint32_t OverBlackGround = 0x000000, OverWhiteGround = 0xFFFFFF;

// Scene as it is played over Ground (0x00RRGGBB): its background that colour.
TScene OverGround(TScene Scene, uint32_t Ground);

// The pixel that, put over any background colour, shows what the engine draws over it, from what it
// draws over black (OverBlack) and over white (OverWhite), both 0x00RRGGBB: in the top byte how little of
// it shows (0: all, 255: none; the mean of the three channels' differences), below it the colour unmixed
// with the background (0 where nothing shows). The engine's blend moves each channel from the ground by
// Alpha / 256 of the way, so the difference of the two grounds is how much of the ground is left.
uint32_t Unmixed(uint32_t OverBlack, uint32_t OverWhite);

// Where either of the two plays changed, A's rectangles and B's, into Into: B's only where they are not
// A's, as they are when the two plays draw alike letters at alike places.
void JoinChanges(std::span<const TRect> A, std::span<const TRect> B, std::vector<TRect>& Into);

// Solves the pixels within Rects (which lie on the surfaces) from the two plays' surfaces of one size
// into Into, rows of the same width: Unmixed(...) ^ Flip. Flip 0 gives Unmixed's own form, which the
// exporter's writers take; 0xFF000000 gives 0xAARRGGBB, A how much of the pixel shows (straight colour).
void Unmix(const TDirectDrawSurface& OverBlack, const TDirectDrawSurface& OverWhite, std::span<const TRect> Rects,
           uint32_t Flip, uint32_t* Into);
