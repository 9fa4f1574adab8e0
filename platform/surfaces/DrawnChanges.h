// Where a surface's frame differs from the frame before, told from the two frames' draws: work that grows
// with the letters that came, went or changed, not with the area around them.
#pragma once

#include "Surfaces.h" // the surface, its draw log and its changed rectangles

#include <span>    // the rectangles handed out
#include <utility> // a row's spans of columns
#include <vector>  // the draws of the frame before, and the rectangles

// Adds to Parts the rectangles of the draws of Now and Before that have no counterpart, alike and in the
// same order among the alike ones, in the other; Matched is room for the search. Two frames with the same
// fill differ only there. Frames draw in much the same order, so a draw's counterpart is looked for up to
// LookAhead draws on from the last one found; one further on, or none, leaves both draws without: never
// wrong, only more to look at.
void AddRedrawn(const TDrawLog& Before, const TDrawLog& Now, size_t LookAhead, std::vector<bool>& Matched,
                std::vector<TRect>& Parts);

// Room for Disjoint's work, kept from call to call so that a frame allocates nothing.
struct TDisjointRoom {
    std::vector<int32_t> Edges;
    std::vector<uint32_t> Order, Active;
    std::vector<std::pair<int32_t, int32_t>> Spans;
    std::vector<uint32_t> Open, Opened;
};

// Sets Out to rectangles that hold every pixel of Parts once: no two overlap, and together they cover
// what Parts cover and no more. Where the parts overlap, as a letter's box in two frames does, a pixel is
// then copied or written once.
void Disjoint(std::span<const TRect> Parts, std::vector<TRect>& Out, TDisjointRoom& Room);

// Keeps the draw log of one surface and hands out, frame by frame, rectangles that hold every pixel that
// differs from the frame at the call before: the draws without a counterpart where both frames are told
// whole by their fill and draws, else the surface's changed rectangles. The rectangles may overlap (a
// pixel in two of them is the same pixel twice); they lie on the surface. Attached to the surface while
// it lives, so it cannot be moved.
//
// The surface keeps its frames (KeepFrames) while attached: a frame is written at Take, and where it can
// be told from the frame before's draws only where it differs, the pixels under the draws without a
// counterpart; every other pixel is left as it is, being what the same draws over the same fill left there
// the frame before. A letter at rest then costs its draw's record and no pixels.
class TDrawnChanges {
public:
    explicit TDrawnChanges(TDirectDrawSurface& Surface);
    ~TDrawnChanges();
    TDrawnChanges(const TDrawnChanges&) = delete;
    TDrawnChanges& operator=(const TDrawnChanges&) = delete;

    // After a frame is drawn on the surface; takes its changed rectangles. Valid until the next call.
    std::span<const TRect> Take();

private:
    TDirectDrawSurface& FSurface;
    TDrawLog FLog;   // what the surface holds now
    TDrawLog FTaken; // what it held at the last Take
    std::vector<bool> FMatched;
    std::vector<TRect> FParts, FRedrawn;
    TDisjointRoom FRoom;
    uint64_t FTakenVersion = 0; // the surface's version at the last Take, once its frame was written
};
