// A transparent show's frame laid over a picture of footage in planar Y'CbCr, pixel by pixel with each
// pixel's coverage, without converting the footage to RGB and back.
#pragma once

extern "C" {
#include <libavutil/frame.h> // the footage's picture
}

#include <cstdint> // pixels

// Puts Show, Width × Height pixels in the writers' transparent form (top byte how little of the pixel
// shows, 0 all, 255 none; below it the colour unmixed), at the top left of Frame, which is planar
// Y'CbCr in the studio range of 8 to 16 bits a sample with any chroma subsampling. The show's colours are
// converted by BT.709's matrix when Bt709 is set, else BT.601's; a chroma sample takes the mean of its
// pixels' blends. What lies outside either picture is left as it is.
void BlendOver(AVFrame* Frame, const uint32_t* Show, int32_t Width, int32_t Height, bool Bt709);
