// Checks a BMP file against its headers before the decoder trusts them, and says where its parts lie.
#pragma once

#include <cstddef> // size_t
#include <cstdint> // fixed-width header fields
#include <string>  // the cause of a rejection

// The largest picture the loader accepts: far beyond any glyph strip, small enough to allocate safely. No
// buffer of a load (the decoded pixels, the surface) is larger than MaxBmpPixels * 4.
constexpr int32_t MaxBmpWidth = 65536;
constexpr int32_t MaxBmpHeight = 4096;
constexpr int64_t MaxBmpPixels = int64_t(1) << 24;
// A file larger than the largest picture with its headers and palette cannot be one we accept.
constexpr int64_t MaxBmpFileSize = MaxBmpPixels * 4 + 65536;

// What the check learnt of a file it accepts: the picture's size (rows counted upwards from 1, whichever way
// they are stored), whether its pixels are run-length encoded, and what the decoder needs to read them
// without looking at the headers again.
struct TBmpLayout {
    int32_t Width = 0;
    int32_t Height = 0;
    bool RunLength = false;
    bool TopDown = false;      // rows stored from the top, not from the bottom
    uint32_t BitCount = 0;     // 1, 4, 8, 16, 24 or 32
    uint32_t Compression = 0;  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields
    size_t PaletteStart = 0;   // where the colour table starts (depths up to 8)
    uint32_t Colours = 0;      // entries in the colour table
    uint32_t PaletteEntry = 4; // bytes per entry: 3 after the OS/2 core header, else 4
    uint32_t Masks[3] = {};    // red, green and blue masks of 16- and 32-bit pixels
    size_t PixelStart = 0;     // where the pixel data starts
};

// Returns why the bytes are not a BMP that can be decoded safely, or an empty string when they are (and then
// fills Layout, if given). It rejects headers, a palette or pixel data cut short by the end of the file,
// run-length data that is cut short or writes outside the picture, and sizes beyond the bounds above: what
// it accepts, DecodeBmp can read without a check of its own.
std::string BmpProblem(const unsigned char* Data, size_t Size, TBmpLayout* Layout = nullptr);
