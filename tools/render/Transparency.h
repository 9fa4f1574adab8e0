// Transparent frames: the show played over black and over white side by side, each pixel's alpha and
// colour solved from the two.
#pragma once

#include "Stage.h" // the stages and what is done with each frame

#include <cstdint> // frame numbers, seeds and pixels

namespace Stage {

// The pixel that, put over any background colour, shows what the engine draws over it, from what it
// draws over black (OverBlack) and over white (OverWhite), both 0x00RRGGBB: in the top byte how little of
// it shows (0: all, 255: none; the mean of the three channels' differences), below it the colour unmixed
// with the background (0 where nothing shows). The engine's blend moves each channel from the ground by
// Alpha / 256 of the way, so the difference of the two grounds is how much of the ground is left.
uint32_t Unmixed(uint32_t OverBlack, uint32_t OverWhite);

// Plays a scene as TStage::Play does on two stages of it, OverBlack (its background black) and OverWhite
// (white), frame by frame, and hands Seen each frame unmixed, as the writers take a transparent show's
// frames (see Writers.h). Returns the number of frames drawn.
int64_t PlayTransparent(TStage& OverBlack, TStage& OverWhite, uint32_t Seed, int64_t Frames,
                        const TSeen& Seen);

} // namespace Stage
