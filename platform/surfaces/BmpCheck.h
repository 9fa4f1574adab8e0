// Checks a BMP file against its headers, as Qt's reader will parse them, before any decoder trusts them.
#pragma once

#include <cstddef> // size_t
#include <cstdint> // fixed-width header fields
#include <string>  // the cause of a rejection

// The largest picture the loader accepts: far beyond any glyph strip, small enough to allocate safely. No
// buffer of a load (Qt's decoded picture, its 32-bit copy, the surface) is larger than MaxBmpPixels * 4.
constexpr int32_t MaxBmpWidth = 65536;
constexpr int32_t MaxBmpHeight = 4096;
constexpr int64_t MaxBmpPixels = int64_t(1) << 24;
// A file larger than the largest picture with its headers and palette cannot be one we accept.
constexpr int64_t MaxBmpFileSize = MaxBmpPixels * 4 + 65536;

// What the check learnt of a file it accepts: the picture's size (rows counted upwards from 1, whichever way
// they are stored) and whether its pixels are run-length encoded.
struct TBmpLayout {
    int32_t Width = 0;
    int32_t Height = 0;
    bool RunLength = false;
};

// Returns why the bytes are not a BMP that can be decoded safely, or an empty string when they are (and then
// fills Layout, if given). It rejects what Qt's reader would accept silently: headers, a palette or pixel
// data cut short by the end of the file, run-length data that is cut short or writes outside the picture, and
// sizes beyond the bounds above.
std::string BmpProblem(const unsigned char* Data, size_t Size, TBmpLayout* Layout = nullptr);
