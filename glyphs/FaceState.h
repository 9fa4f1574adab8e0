// The FreeType face behind a TFontFace, for the units of glyphs/ that draw with it.
#pragma once

#include "Glyphs.h" // TFontFace, whose state this is

#include <ft2build.h> // FreeType's own include switch, before any of its headers
#include FT_FREETYPE_H

#include <vector> // the font file's bytes

// The library, the file's bytes (FreeType reads them in place for the face's whole life) and the face.
struct TFontFace::TState {
    FT_Library Library = nullptr;
    std::vector<unsigned char> Bytes;
    FT_Face Face = nullptr;
    ~TState() {
        if (Face) FT_Done_Face(Face);
        if (Library) FT_Done_FreeType(Library);
    }
    FT_UInt Index(char32_t Character) const { return FT_Get_Char_Index(Face, Character); }
    // A face of bitmaps only has no em: nothing of it scales.
    double Scale(double PixelSize) const { return Face->units_per_EM ? PixelSize / Face->units_per_EM : 0; }
};
