// BMP files made in code: every variant the loader takes, each with the picture it must give, and broken
// ones with the cause the loader must name. Shared by the loader's tests and the fuzz target's seed corpus.
#pragma once

#include <cstdint> // pixel values and header fields
#include <ostream> // PrintTo names a file in test output
#include <string>  // case names and causes
#include <vector>  // file bytes and pixels

using TBytes = std::vector<unsigned char>;

struct TGoodBmp {
    std::string Name;
    TBytes Bytes;
    int32_t Width, Height;
    std::vector<uint32_t> Pixels; // 0x00RRGGBB, row after row from the top
    friend void PrintTo(const TGoodBmp& C, std::ostream* Out) { *Out << C.Name; }
};

struct TBadBmp {
    std::string Name;
    TBytes Bytes;
    std::string Cause; // what the loader's message says after "Cannot load "<file>": "
    friend void PrintTo(const TBadBmp& C, std::ostream* Out) { *Out << C.Name; }
};

std::vector<TGoodBmp> GoodBmps();
// A run-length file of any size whose data at once ends the bitmap: its size costs nothing, its picture does.
TBytes BlankRleBmp(int32_t Width, int32_t Height);
std::vector<TBadBmp> BadBmps();
