// Texts set as a typesetter sets them: shaped by HarfBuzz and ordered by the Unicode bidi algorithm (both
// through libraqm), broken into rows at "\n" and by the Unicode line-breaking rules (libunibreak), each
// grapheme cluster a letter with its own place and its own picture in an atlas. No Qt.
#pragma once

#include "Glyphs.h" // fonts, colours and the errors of fonts

#include <cstddef>     // byte offsets into a text
#include <cstdint>     // pixels
#include <functional>  // the fallback seam
#include <map>         // pictures already in the atlas
#include <span>        // the fonts of a text
#include <string>      // messages
#include <string_view> // the text set
#include <vector>      // letters, pictures

// How the rows of a text stand to its x: x is their left edge, their centre or their right edge.
enum class TAlign { Left, Centre, Right };

// How a text is set.
struct TTypeStyle {
    int32_t Size = 32; // a row's height in pixels: the first font's ascent and descent fill it
    TGlyphColours Colours = ShippedColours;
    double LineHeight = 1.2; // rows apart, in multiples of Size
    TAlign Align = TAlign::Left;
    int32_t Wrap = 0; // break rows at this width in pixels by the line-breaking rules; 0: only at "\n"
    // A ring this many pixels wide drawn around each letter's outlines, under the letter, in OutlineColour
    // (0x00RRGGBB); 0: none.
    double Outline = 0;
    uint32_t OutlineColour = 0x000000;
    // A shadow of each letter (and its ring) under it, ShadowX and ShadowY pixels away, ShadowBlur pixels
    // soft, in ShadowColour (0xAARRGGBB, A its opacity).
    bool Shadow = false;
    int32_t ShadowX = 0, ShadowY = 0;
    uint32_t ShadowColour = 0x80000000;
    double ShadowBlur = 0;
};

// The side of the square atlas: its bound, 2^24 pixels, is the bound of any picture the pixel layer takes.
inline constexpr int32_t AtlasSide = 4096;

// The glyph pictures of one or more texts, packed on shelves into one picture. A pixel is 0xAARRGGBB, A the
// coverage and the colour scaled by it. The same picture placed twice lies there once.
class TGlyphAtlas {
public:
    // Where the picture of Width × Height Pixels lies. Throws EFontError, naming the bound, when the atlas
    // has no room for it.
    TRect Place(int32_t Width, int32_t Height, std::vector<uint32_t> Pixels);
    // The pictures placed so far, in one picture at least 1 × 1.
    TPixelImage Image() const;
    std::size_t Count() const { return FPictures.size(); }

private:
    struct TPicture {
        TRect At;
        std::vector<uint32_t> Pixels;
    };
    std::vector<TPicture> FPictures;
    std::map<std::vector<uint32_t>, std::vector<std::size_t>> FByPixels; // pictures with these pixels
    int32_t FShelfTop = 0, FShelfHeight = 0, FShelfRight = 0, FRight = 0;
};

// One letter of a set text: a grapheme cluster, or several where a glyph joins them.
struct TSetLetter {
    std::size_t Begin = 0, End = 0; // its bytes in the text
    bool Blank = true;              // it has no ink (a space)
    double PenX = 0;                // where the origin of its first glyph from the left stands, from x
    double Baseline = 0;            // its row's baseline, from y
    double Advance = 0;             // the sum of its glyphs' advances
    int32_t Row = 0;
    TRect Picture;             // in the atlas; empty for a blank
    int32_t Left = 0, Top = 0; // where the picture's top-left corner stands, from (x, y)
};

struct TSetText {
    std::vector<TSetLetter> Letters; // in reading order
    int32_t Rows = 0;
    // The box of the rows' advances and heights, from (x, y): where the text stands.
    double Left = 0, Right = 0;
    int32_t Height = 0;
};

// A character no font of a text has a glyph for.
class EMissingGlyph : public EFontError {
public:
    EMissingGlyph(const std::string& Cause, std::size_t Byte, char32_t CodePoint)
        : EFontError(Cause), Byte(Byte), CodePoint(CodePoint) {}
    std::size_t Byte; // where it stands in the text
    char32_t CodePoint;
};

// Asked for a font that has a glyph for a character the given fonts lack (fontconfig's choice on a
// desktop, fonts in memory elsewhere): a face that lives as long as the sets made with it, or null.
using TFallbackFinder = std::function<const TFontFace*(char32_t)>;

// Sets Utf8 (valid UTF-8) in Faces, the first of which gives the rows' metrics and the others, in order,
// the glyphs it lacks, then Fallback; the letters' pictures go into Atlas. A control character but "\n" is
// a blank. Throws EMissingGlyph for a character no font has, EFontError for a full atlas.
TSetText SetText(std::string_view Utf8, std::span<const TFontFace* const> Faces, const TTypeStyle& Style,
                 TGlyphAtlas& Atlas, const TFallbackFinder& Fallback = {});
