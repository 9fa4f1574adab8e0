// Checks a BMP file's headers against its size before any decoder trusts them.
#pragma once

#include <cstddef> // size_t
#include <cstdint> // fixed-width header fields
#include <string>  // the cause of a rejection

// The largest picture the loader accepts: far beyond any glyph strip, small enough to allocate safely.
constexpr int32_t MaxBmpWidth = 65536;
constexpr int32_t MaxBmpHeight = 4096;

// Returns why the bytes are not a BMP that can be decoded safely, or an empty string when they are.
// It rejects what Qt's reader would accept silently: pixel data or a palette cut short by the end of
// the file, and sizes that would make it allocate more than the bound above.
std::string BmpProblem(const unsigned char* Data, size_t Size);
