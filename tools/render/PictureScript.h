// What the effect pictures of the contact sheet show: each kind's line and place, the frames taken and
// the part of the drawing area kept. Shared by kelvra-render --contact-sheet and its test.
#pragma once

#include "effects/KelvraUnit.h" // the table of effect kinds, the glyph metrics and TRect
#include "scene/Scene.h"        // the canvas of a scene that names none

#include <algorithm> // std::clamp of the crop to the drawing area, std::replace in the names
#include <cmath>     // std::lround for the evenly spaced frames
#include <cstdint>   // codes, positions and frame numbers
#include <string>    // the lines' texts
#include <vector>    // the frame numbers of a row

namespace PictureScript {

// The drawing area's back surface: the canvas of a scene that names none, as in the built-in window.
constexpr int32_t BackWidth = DefaultCanvasWidth;
constexpr int32_t BackHeight = DefaultCanvasHeight;
// Frames taken of each line, evenly spaced from its first frame to its last.
constexpr int32_t FramesPerRow = 6;

// One line per effect kind. Name is also the stem of the frame files. Text is Windows-1251.
struct TRow {
    uint8_t Code;
    std::string Name;
    int32_t X, Y;
    const char* Text;
    const TEffectKind* Kind;
};

// The moves are placed near the edge they come from, so that their whole path is a small crop: 40 pixels
// from it, for the shipped strip's 32-pixel lines.
constexpr int32_t MiddleX = 288, MiddleY = 156;
constexpr int32_t DropY = 40, RiseY = BackHeight - 40 - 32;

// The row of a kind: its name with hyphens for spaces, its picture's line, at the place its start asks for.
inline TRow RowOf(const TEffectKind& Kind) {
    std::string Name = Kind.Name;
    std::replace(Name.begin(), Name.end(), ' ', '-');
    const int32_t Y = Kind.Start == TLetterStart::FromAbove   ? DropY
                      : Kind.Start == TLetterStart::FromBelow ? RiseY
                                                              : MiddleY;
    return {Kind.Code, std::move(Name), MiddleX, Y, Kind.PictureText, &Kind};
}

// One row for every kind, in the order of the codes. The table of kinds is a constant, there before
// any of this runs.
inline const std::vector<TRow> Rows = [] {
    std::vector<TRow> Result;
    for (const TEffectKind& Kind : AllEffectKinds()) Result.push_back(RowOf(Kind));
    return Result;
}();

// The frames taken of a line that lasts Last frames: the first, the last and evenly spaced ones between.
inline std::vector<int32_t> Frames(int32_t Last) {
    std::vector<int32_t> Result;
    for (int32_t K = 0; K < FramesPerRow; ++K) {
        const int32_t Frame =
            1 + static_cast<int32_t>(std::lround(double(Last - 1) * K / (FramesPerRow - 1)));
        if (Result.empty() || Result.back() != Frame) Result.push_back(Frame);
    }
    return Result;
}

// The part of the back surface that a row's frames keep: the line with a margin, and for the moves the
// way in from the edge, with room for the kind's reach beyond a letter's cell. Metrics are those of
// the line manager that plays the row.
inline TRect Crop(const TRow& Row, const TKelvraContext& Metrics) {
    const int32_t Margin = std::max(Row.Kind->Reach, 8);
    const int32_t Length = static_cast<int32_t>(std::string(Row.Text).size());
    TRect R{Row.X - Margin, Row.Y - Margin, Row.X + Length * Metrics.LetterWidth + Margin,
            Row.Y + Metrics.LetterHeight + Margin};
    if (Row.Kind->Start == TLetterStart::FromAbove) R.Top = 0;
    if (Row.Kind->Start == TLetterStart::FromBelow) R.Bottom = BackHeight;
    return {std::clamp(R.Left, 0, BackWidth), std::clamp(R.Top, 0, BackHeight),
            std::clamp(R.Right, 0, BackWidth), std::clamp(R.Bottom, 0, BackHeight)};
}

} // namespace PictureScript
