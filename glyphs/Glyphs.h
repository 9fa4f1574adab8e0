// Glyph strips rendered from TrueType and OpenType fonts: the one renderer that fontstrip and the scene
// reader share. A font is found by file or by family (through fontconfig), measured and drawn with
// FreeType into cells of equal size, side by side, in the display pixel format. No Qt, no widgets.
#pragma once

#include "platform/surfaces/Surfaces.h" // TPixelImage, the strip handed to the engine or written as BMP

#include <cstdint>   // sizes and colours
#include <memory>    // the FreeType face behind a font
#include <optional>  // a character's ink, when it has a glyph
#include <span>      // the cells to render
#include <stdexcept> // EFontError derives from std::runtime_error
#include <string>    // file and family names, messages
#include <vector>    // installed families, the cells of a strip

// A font that cannot be found, read or used. what() is the cause alone, for the caller to place.
class EFontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The colours of a glyph, 0x00RRGGBB: Top at the cell's first row, Bottom at its last, mixed in between.
// One colour is the same colour twice.
struct TGlyphColours {
    uint32_t Top = 0xFFF4AA;
    uint32_t Bottom = 0xE6320A;
    friend bool operator==(const TGlyphColours&, const TGlyphColours&) = default;
};
// The gradient of the shipped strip, light gold to orange-red: the colours of a font given none.
inline constexpr TGlyphColours ShippedColours{};

// Reads "#rrggbb"; nothing for anything else.
std::optional<uint32_t> ParseColour(const std::string& Text);
// The colours of a command line: "#rrggbb", or "#rrggbb,#rrggbb" for a gradient; nothing for anything
// else. Black is refused for a glyph strip, where it is the transparent colour and letters would not show;
// with Black, for letters set from a font, drawn by their coverage, it is a colour like any other.
std::optional<TGlyphColours> ParseColours(const std::string& Text, bool Black = false);

// The cell heights a font may be rendered at, in pixels.
inline constexpr int32_t MinFontSize = 8;
inline constexpr int32_t MaxFontSize = 512;
// The most pixels a strip may have: the bound the BMP loader puts on a strip read from a file.
inline constexpr int64_t MaxStripPixels = int64_t(1) << 24;
// The largest font file read: beyond the biggest font collections, and a bound on what a file that
// yields without end can cost.
inline constexpr std::size_t MaxFontFileSize = std::size_t(256) << 20;

// Where an ink box lies, in pixels from the glyph's origin on the baseline, y growing downwards.
struct TGlyphInk {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One face of a font file, loaded whole into memory. Move-only.
class TFontFace {
public:
    // Reads File (a regular file, at most MaxFontFileSize bytes) and opens its face FaceIndex. Throws
    // EFontError: the reader's cause ("it is a directory", ...) or "not a font file FreeType can read".
    static TFontFace FromFile(const std::string& File, int32_t FaceIndex = 0);
    // Finds Family among the installed fonts through fontconfig, its regular style where it has one,
    // and opens that file. A family no installed font has is refused, naming the nearest installed ones.
    static TFontFace FromFamily(const std::string& Family);

    TFontFace(TFontFace&&) noexcept;
    TFontFace& operator=(TFontFace&&) noexcept;
    ~TFontFace();

    // How messages name the font: its family, as given or as the file's own name for it.
    const std::string& Name() const { return FName; }
    // The file it was read from (for a family, the file fontconfig found).
    const std::string& File() const { return FFile; }

    bool HasGlyph(char32_t Character) const;
    // The advance of Character at PixelSize pixels to the em, unhinted; 0 without a glyph.
    double Advance(char32_t Character, double PixelSize) const;
    // The exact box of Character's outline at PixelSize; nothing without a glyph or with an empty one.
    std::optional<TGlyphInk> Ink(char32_t Character, double PixelSize) const;
    // The font's own ascent and descent (both positive) at PixelSize.
    double Ascent(double PixelSize) const;
    double Descent(double PixelSize) const;
    // The pixels to the em at which the font's ascent and descent together fill CellHeight.
    double PixelSizeForHeight(int32_t CellHeight) const;

    // The FreeType face and its library, for the units of glyphs/ that draw (FaceState.h).
    struct TState;
    TState& State() const { return *FState; }

private:
    explicit TFontFace(std::unique_ptr<TState> State);
    friend class TStripRenderer;
    std::unique_ptr<TState> FState;
    std::string FName, FFile;
};

// The families of the installed fonts, each once, as fontconfig names them.
std::vector<std::string> InstalledFamilies();

// Fonts found by the characters they hold, as a desktop finds them through fontconfig: the installed font
// that matches a regular face best among those with the character, each file opened once and kept while
// this lives. A build without fontconfig (a browser's) gives its fonts as bytes in their place.
class TSystemFallback {
public:
    TSystemFallback();
    ~TSystemFallback();
    TSystemFallback(const TSystemFallback&) = delete;
    TSystemFallback& operator=(const TSystemFallback&) = delete;
    // A face that has a glyph for Character, or null when no installed font has one.
    const TFontFace* Find(char32_t Character);
    // The files of the faces found so far, in the order they were found.
    std::vector<std::string> Files() const {
        std::vector<std::string> Files;
        for (const std::unique_ptr<TFontFace>& Face : FOpened) Files.push_back(Face->File());
        return Files;
    }

private:
    std::vector<std::unique_ptr<TFontFace>> FOpened;
    std::vector<std::string> FFiles; // of FOpened, with the face's index
};
// The three (or fewer) of Installed nearest to Family by edit distance, ignoring case, nearest first; ties
// in Installed's order. The work is bounded by the longest installed name, however long Family is.
std::vector<std::string> NearestFamilies(const std::string& Family,
                                         const std::vector<std::string>& Installed);

// How glyphs sit in a strip's cells.
struct TStripLayout {
    int32_t CellWidth = 0;
    int32_t CellHeight = 0;
    double PixelSize = 0; // pixels to the em
    double Baseline = 0;  // rows from the cell's top to the baseline
    // Each glyph's origin sits at the same place in every cell (the advance centred), unless CentreInk:
    // then each glyph's ink is centred in its cell, kept Margin pixels off the edges where it fits.
    bool CentreInk = false;
    int32_t Margin = 0;
    // The rows between which a glyph's colours run from Top to Bottom.
    double GradientTop = 0, GradientBottom = 0;
};

// The layout of a strip of a font at Size: cells Size pixels high, as wide as the widest advance among
// Characters, every glyph on one baseline placed from the font's ascent and descent, so that the cells
// of a character do not change when others are added. Throws EFontError for a Size outside MinFontSize to
// MaxFontSize.
TStripLayout FontLayout(const TFontFace& Face, int32_t Size, std::span<const char32_t> Characters);

// One cell: the character drawn in it (0 leaves it blank) and its colours.
struct TStripCell {
    char32_t Character = 0;
    TGlyphColours Colours = ShippedColours;
};

// Renders Cells side by side into a strip one cell high. The colour of a pixel is its glyph colour
// scaled by its coverage; coverage too faint to show as more than a dark speck stays black, the
// transparent colour. Throws EFontError, naming the limit, when the strip would have more than
// MaxStripPixels pixels.
TPixelImage RenderStrip(const TFontFace& Face, const TStripLayout& Layout, std::span<const TStripCell> Cells);

// Why a strip of Cells cells of Layout would be too large, or "" when it fits MaxStripPixels.
std::string StripSizeProblem(const TStripLayout& Layout, std::size_t Cells);
