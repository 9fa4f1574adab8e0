// What the screen shows of the back surface: a copy in opaque pixels, and the rectangles where a frame
// differs.
#pragma once

#include "Surfaces.h" // the back surface, its changed rectangles, its draw log and the aligned pixel storage

#include <cstdint> // pixel values
#include <vector>  // the rectangles, the draws shown and the column marks

// The picture on the screen, one pixel for each of the back surface's, each 0xFFRRGGBB: opaque, the form
// every platform's window pixels take (the back surface's 0x00RRGGBB has the transparent colour 0 in it).
//
// A frame fills the back surface and draws every letter again, most of them as in the frame before. The
// back surface keeps a log of its draws (Log(), attached by the owner): where the draws of two frames are
// alike, so are their pixels, and only the pixels under draws that came, went or changed are compared.
class TFrontBuffer {
public:
    // Columns of unchanged pixels up to this many between two differing ones stay in one rectangle: a
    // letter's width, so that a letter's box is presented in one piece but two letters far apart are not.
    static constexpr int32_t MergeGap = 16;
    static constexpr uint32_t Opaque = 0xFF000000u;
    // How many draws on from the last counterpart found a draw's counterpart in the frame before is
    // looked for: more than a frame adds or drops between two others.
    static constexpr size_t LookAhead = 16;
    // Rows of a part compared and collected into rectangles at a time: a quarter of a letter's height.
    static constexpr int32_t StripRows = 8;

    // Width × Height pixels of opaque black, the picture of a back surface just made.
    void SetSize(int32_t Width, int32_t Height);
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    const uint32_t* Bits() const { return FBits.data(); }
    // The log for the back surface to keep.
    TDrawLog& Log() { return FLog; }

    // Brings every pixel up to Back's, opaque, and returns rectangles that hold every pixel that differed:
    // top to bottom within each part compared, tight around what differed. Changed must hold every pixel
    // written since the last call; of those, only the pixels under draws that differ from the last
    // call's are compared, where the log tells them all. Back must be of this size. The vector is reused
    // by the next call.
    const std::vector<TRect>& Update(const TDirectDrawSurface& Back, const TChangedRects& Changed);
    // The pixels the last Update compared.
    int64_t Compared() const { return FCompared; }

private:
    // Adds to FParts the rectangles of the draws in FLog and FShown that have no counterpart, alike and in
    // the same order among the alike ones, in the other.
    void FindRedrawn();
    // Joins the parts that overlap into one box each.
    void MergeParts();
    // Takes in the differing pixels of R, marking their columns, and collects them into rectangles.
    void Take(const uint32_t* Back, const TRect& R);
    // Takes in the differing pixels of R, marking their columns; false if none differed.
    bool TakeRows(const uint32_t* Back, const TRect& R);
    // Turns the columns marked in [Left, Right) into rectangles and clears the marks.
    void Collect(int32_t Left, int32_t Right);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TPixels FBits;
    TDrawLog FLog;   // what the back surface holds now
    TDrawLog FShown; // what it held at the last Update: what the screen shows
    int64_t FCompared = 0;
    // Per column, the first and one past the last row of the current part that differed; FBottom 0 for
    // a column with none.
    std::vector<int32_t> FTop, FBottom;
    std::vector<TRect> FParts;  // what Update compares
    std::vector<bool> FMatched; // per draw of FShown, whether one of FLog's is its counterpart
    std::vector<TRect> FDiffering;
};
