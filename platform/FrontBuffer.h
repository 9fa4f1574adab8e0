// What the screen shows of the back surface: a copy in opaque pixels, and the rectangles where a frame
// differs.
#pragma once

#include "Surfaces.h" // the back surface, its changed rectangles and the aligned pixel storage

#include <cstdint> // pixel values
#include <vector>  // the differing rectangles and the column marks

// The picture on the screen, one pixel for each of the back surface's, each 0xFFRRGGBB: opaque, the form
// every platform's window pixels take (the back surface's 0x00RRGGBB has the transparent colour 0 in it).
class TFrontBuffer {
public:
    // Columns of unchanged pixels up to this many between two differing ones stay in one rectangle: a
    // letter's width, so that a letter's box is presented in one piece but two letters far apart are not.
    static constexpr int32_t MergeGap = 16;
    static constexpr uint32_t Opaque = 0xFF000000u;

    // Width × Height pixels of opaque black, the picture of a back surface just made.
    void SetSize(int32_t Width, int32_t Height);
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    const uint32_t* Bits() const { return FBits.data(); }

    // Compares the pixels under Changed with Back's, takes in those that differ, and returns rectangles
    // that hold every one of them: top to bottom, at most a few per band of Changed, none overlapping.
    // Back must be of this size. The vector is reused by the next call.
    const std::vector<TRect>& Update(const TDirectDrawSurface& Back, const TChangedRects& Changed);

private:
    // Takes in the differing pixels of rows R of one band, marking their columns; false if none differed.
    bool TakeBand(const uint32_t* Back, const TRect& R);
    // Turns the columns marked in [Left, Right) into rectangles and clears the marks.
    void Collect(int32_t Left, int32_t Right);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPixels FBits;
    // Per column, the first and one past the last row of the current band that differed; FBottom 0 for
    // a column with none.
    std::vector<int32_t> FTop, FBottom;
    std::vector<TRect> FDiffering;
};
