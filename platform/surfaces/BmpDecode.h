// Our BMP decoder: the pixels of a file the check accepted, shared by the loader and its fuzz target.
#pragma once

#include "BmpCheck.h" // the layout the check found, which the decoder trusts

#include <cstddef> // size_t
#include <cstdint> // pixels

// Writes every one of Layout.Width × Layout.Height pixels of the checked file Data into Out, top row first,
// as 0x00RRGGBB. Data must be the bytes BmpProblem accepted when it filled Layout: nothing is checked again.
// Palette indexes past the colour table, and pixels run-length data skips, take colour 0 of the table (black
// where the index is past it). A channel wider than 8 bits keeps its top 8; a narrower one is shifted up.
void DecodeBmp(const unsigned char* Data, size_t Size, const TBmpLayout& Layout, uint32_t* Out);
