// What the tools say of a glyph strip too narrow to show any letter; shared by every tool that reads one.
#pragma once

#include <cstdint> // strip widths
#include <string>  // the warning

// A strip holds one cell for each of the codes 33 to 254, and a letter is as wide as a cell: the strip's
// width divided by their number, the remainder dropped.
constexpr int32_t StripCells = 222;

// Whether a strip this wide gives letters at least one pixel wide. A narrower one loads all the same, with
// letters 0 pixels wide, and no line drawn from it ever shows.
constexpr bool StripShowsLetters(int32_t StripWidth) { return StripWidth / StripCells > 0; }

// The warning for such a strip, in the form "FILE: warning: ..." under the tool's name.
inline std::string NarrowStripWarning(const std::string& FontFileName) {
    return FontFileName + ": warning: the glyph strip is narrower than " + std::to_string(StripCells) +
           " pixels, one for each of its cells, so its letters are 0 pixels wide and it shows no letters";
}
