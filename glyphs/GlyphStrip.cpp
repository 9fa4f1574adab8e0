// Fonts through FreeType: a face read from its file, its metrics, and the strip its glyphs are drawn into.
#include "Glyphs.h"

#include "FaceState.h"                     // the FreeType face behind a TFontFace
#include "platform/surfaces/RegularFile.h" // the bounded read: regular files only, never a FIFO or a device

#include <ft2build.h> // FreeType's own include switch, before any of its headers
#include FT_FREETYPE_H
#include FT_OUTLINE_H // outlines moved into a cell and filled with anti-aliasing
#include FT_BBOX_H    // the exact box of an outline
#include FT_ADVANCES_H // advances read without loading the glyphs
#include FT_TRUETYPE_TABLES_H // the horizontal header's count of advances

#include <algorithm> // std::clamp, std::max
#include <cmath>     // std::ceil, std::lround, std::round

namespace {

// Coverage below this (of 255) would be a near-black speck the demo draws as a dark dot: it stays black.
constexpr int MinCoverage = 32;

// The most a font's ascent and descent together may span, in ems: the tallest installed scripts (Nastaliq,
// Tibetan) span under 3; a font that claims far more has lost its metrics, and its letters would be drawn
// too small to see.
constexpr double MaxLineEms = 4;
// How many of a font's characters are tried for an outline before it is judged to have none.
constexpr int OutlinesTried = 256;

// The ascent and descent a face is laid out with, in font units, both positive. Some fonts leave both at
// 0: their box of all glyphs stands in.
FT_Pos AscentUnits(FT_Face Face) {
    return Face->ascender == 0 && Face->descender == 0 ? Face->bbox.yMax : Face->ascender;
}
FT_Pos DescentUnits(FT_Face Face) {
    return Face->ascender == 0 && Face->descender == 0 ? -Face->bbox.yMin : -Face->descender;
}

// What the face's first characters show: whether one has an outline with points, and whether one of those
// has an advance. Fonts of bitmaps alone (colour emoji) draw no outlines, and are not asked.
struct TGlyphProbe {
    bool Outlines = false;
    bool Advances = false;
};
TGlyphProbe ProbeGlyphs(FT_Face Face) {
    TGlyphProbe Probe;
    FT_UInt Index = 0;
    FT_ULong Character = FT_Get_First_Char(Face, &Index);
    for (int Tried = 0; Index != 0 && Tried < OutlinesTried && !Probe.Advances; ++Tried) {
        if (FT_Load_Glyph(Face, Index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
            Face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && Face->glyph->outline.n_points > 0) {
            Probe.Outlines = true;
            Probe.Advances = Face->glyph->metrics.horiAdvance > 0;
        }
        Character = FT_Get_Next_Char(Face, Character, &Index);
    }
    return Probe;
}

// Why a face that FreeType opened would draw no letters, or nothing: tables that are damaged. Each cause
// says what the show would have been.
std::string Damage(FT_Face Face) {
    // A face of colour bitmaps alone has no em and no outlines: its strikes say how large it is.
    if (!FT_IS_SCALABLE(Face)) return "";
    const auto* Header = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(Face, FT_SFNT_HHEA));
    if (Header && Header->number_Of_HMetrics == 0)
        return "its horizontal header (hhea) counts no advance widths, so every letter would be 0 pixels "
               "wide";
    const FT_Pos Ascent = AscentUnits(Face), Descent = DescentUnits(Face);
    const std::string Metrics = "its ascent and descent, from the baseline up and down, are " +
                                std::to_string(Ascent) + " and " + std::to_string(Descent) +
                                " units of its " + std::to_string(Face->units_per_EM) + " to the em";
    if (Ascent <= 0 || Descent < 0) return Metrics + ", so its letters would stand outside their lines";
    if (double(Ascent) + double(Descent) > MaxLineEms * Face->units_per_EM)
        return Metrics + ", so its letters would be drawn too small to see";
    if (FT_HAS_FIXED_SIZES(Face)) return "";
    const TGlyphProbe Probe = ProbeGlyphs(Face);
    if (!Probe.Outlines)
        return "none of its first " + std::to_string(OutlinesTried) +
               " characters has an outline (its glyph table is missing or empty), so every letter would be "
               "blank";
    if (!Probe.Advances)
        return "the advance widths of its first " + std::to_string(OutlinesTried) +
               " characters (hmtx) are all 0, so every letter would be 0 pixels wide";
    return "";
}

// 26.6 fixed point, FreeType's unit of pixel positions.
FT_Pos Fixed(double Pixels) { return static_cast<FT_Pos>(std::lround(Pixels * 64)); }

uint32_t Mix(const TGlyphColours& Colours, double T) {
    const auto Channel = [T](uint32_t From, uint32_t To) {
        return static_cast<uint32_t>(std::lround(double(From) + (double(To) - double(From)) * T));
    };
    uint32_t Pixel = 0;
    for (int Shift : {16, 8, 0})
        Pixel |= Channel(Colours.Top >> Shift & 0xFF, Colours.Bottom >> Shift & 0xFF) << Shift;
    return Pixel;
}

uint32_t Shade(uint32_t Colour, int Coverage) {
    uint32_t Pixel = 0;
    for (int Shift : {16, 8, 0}) Pixel |= ((Colour >> Shift & 0xFF) * Coverage + 127) / 255 << Shift;
    return Pixel;
}

// A whole-pixel offset inside [Low, High] near Ideal keeps edges crisp; when the glyph is too big for the
// range, the exact centre keeps the clipping even on both sides.
double Place(double Ideal, double Low, double High) {
    return Low <= High ? std::clamp(std::round(Ideal), Low, High) : Ideal;
}

} // namespace

std::optional<uint32_t> ParseColour(const std::string& Text) {
    if (Text.size() != 7 || Text[0] != '#') return std::nullopt;
    uint32_t Value = 0;
    for (std::size_t I = 1; I < 7; ++I) {
        const char C = Text[I];
        const int Digit = C >= '0' && C <= '9'   ? C - '0'
                          : C >= 'a' && C <= 'f' ? C - 'a' + 10
                          : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                                 : -1;
        if (Digit < 0) return std::nullopt;
        Value = Value << 4 | uint32_t(Digit);
    }
    return Value;
}

std::optional<TGlyphColours> ParseColours(const std::string& Text, bool Black) {
    const std::size_t Comma = Text.find(',');
    const std::optional<uint32_t> Top = ParseColour(Text.substr(0, Comma));
    const std::optional<uint32_t> Bottom = Comma == std::string::npos ? Top : ParseColour(Text.substr(Comma + 1));
    if (!Top || !Bottom || (!Black && (*Top == 0 || *Bottom == 0))) return std::nullopt;
    return TGlyphColours{*Top, *Bottom};
}

TFontFace::TFontFace(std::unique_ptr<TState> State) : FState(std::move(State)) {}
TFontFace::TFontFace(TFontFace&&) noexcept = default;
TFontFace& TFontFace::operator=(TFontFace&&) noexcept = default;
TFontFace::~TFontFace() = default;

TFontFace TFontFace::FromFile(const std::string& File, int32_t FaceIndex) {
    TFileBytes Read = ReadRegularFile(File, MaxFontFileSize);
    if (Read.Problem != TFileProblem::None) throw EFontError("cannot load the font file \"" + File + "\": " + Read.Cause);
    auto State = std::make_unique<TState>();
    State->Bytes = std::move(Read.Bytes);
    if (FT_Init_FreeType(&State->Library) != 0) throw EFontError("FreeType cannot start");
    if (FT_New_Memory_Face(State->Library, State->Bytes.data(), static_cast<FT_Long>(State->Bytes.size()),
                           FaceIndex, &State->Face) != 0 ||
        !(FT_IS_SCALABLE(State->Face) ? State->Face->units_per_EM != 0
                                      : FT_HAS_FIXED_SIZES(State->Face) && FT_HAS_COLOR(State->Face)))
        throw EFontError("\"" + File + "\" is not a font file FreeType can read");
    if (const std::string Cause = Damage(State->Face); !Cause.empty())
        throw EFontError("the font file \"" + File + "\" is damaged: " + Cause);
    TFontFace Face(std::move(State));
    Face.FFile = File;
    Face.FName = Face.FState->Face->family_name ? Face.FState->Face->family_name : File;
    return Face;
}

bool TFontFace::HasGlyph(char32_t Character) const { return FState->Index(Character) != 0; }

double TFontFace::Advance(char32_t Character, double PixelSize) const {
    FT_Fixed Units = 0;
    const FT_UInt Index = FState->Index(Character);
    if (Index == 0 || FT_Get_Advance(FState->Face, Index, FT_LOAD_NO_SCALE, &Units) != 0) return 0;
    return double(Units) * FState->Scale(PixelSize);
}

std::optional<TGlyphInk> TFontFace::Ink(char32_t Character, double PixelSize) const {
    const FT_UInt Index = FState->Index(Character);
    if (Index == 0 || FT_Load_Glyph(FState->Face, Index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
        return std::nullopt;
    const FT_GlyphSlot Slot = FState->Face->glyph;
    if (Slot->format != FT_GLYPH_FORMAT_OUTLINE || Slot->outline.n_points == 0) return std::nullopt;
    FT_BBox Box;
    FT_Outline_Get_BBox(&Slot->outline, &Box);
    const double S = FState->Scale(PixelSize);
    return TGlyphInk{Box.xMin * S, -Box.yMax * S, Box.xMax * S, -Box.yMin * S};
}

namespace {
// A face of colour bitmaps only (Noto Color Emoji) has no em to scale from: its first strike's ascent and
// descent, in pixels to its own em, stand in.
double StrikeMetric(FT_Face Face, bool Ascender) {
    FT_Select_Size(Face, 0);
    const double Em = std::max<FT_Pos>(1, Face->size->metrics.y_ppem);
    return (Ascender ? double(Face->size->metrics.ascender) : -double(Face->size->metrics.descender)) / 64 /
           Em;
}
} // namespace

double TFontFace::Ascent(double PixelSize) const {
    if (!FT_IS_SCALABLE(FState->Face)) return StrikeMetric(FState->Face, true) * PixelSize;
    return AscentUnits(FState->Face) * FState->Scale(PixelSize);
}

double TFontFace::Descent(double PixelSize) const {
    if (!FT_IS_SCALABLE(FState->Face)) return StrikeMetric(FState->Face, false) * PixelSize;
    return DescentUnits(FState->Face) * FState->Scale(PixelSize);
}

double TFontFace::PixelSizeForHeight(int32_t CellHeight) const {
    if (!FT_IS_SCALABLE(FState->Face))
        return CellHeight /
               std::max(1e-6, StrikeMetric(FState->Face, true) + StrikeMetric(FState->Face, false));
    const FT_Face F = FState->Face;
    return CellHeight * F->units_per_EM / std::max(1.0, double(AscentUnits(F) + DescentUnits(F)));
}

TStripLayout FontLayout(const TFontFace& Face, int32_t Size, std::span<const char32_t> Characters) {
    if (Size < MinFontSize || Size > MaxFontSize)
        throw EFontError("the size is " + std::to_string(Size) + "; a font's size is " +
                         std::to_string(MinFontSize) + " to " + std::to_string(MaxFontSize) + " pixels");
    TStripLayout Layout;
    Layout.CellHeight = Size;
    Layout.PixelSize = Face.PixelSizeForHeight(Size);
    Layout.Baseline = std::round(Face.Ascent(Layout.PixelSize));
    double Widest = 0;
    for (char32_t C : Characters) Widest = std::max(Widest, Face.Advance(C, Layout.PixelSize));
    // A hair below a whole pixel still counts as that pixel: the advance of a monospaced font is exact.
    Layout.CellWidth = std::max(1, static_cast<int32_t>(std::ceil(Widest - 1e-6)));
    Layout.GradientBottom = Size;
    return Layout;
}

std::string StripSizeProblem(const TStripLayout& Layout, std::size_t Cells) {
    const int64_t Pixels = int64_t(Layout.CellWidth) * int64_t(Cells) * Layout.CellHeight;
    if (Pixels <= MaxStripPixels) return "";
    return "a strip of " + std::to_string(Cells) + " cells of " + std::to_string(Layout.CellWidth) + " × " +
           std::to_string(Layout.CellHeight) + " pixels would have " + std::to_string(Pixels) +
           " pixels, more than the " + std::to_string(MaxStripPixels) +
           " (2^24) a glyph strip may have; choose a smaller size";
}

// Draws glyphs one cell at a time: the outline at the layout's size, moved into place in a cell-sized
// coverage buffer, then coloured into the strip.
class TStripRenderer {
public:
    TStripRenderer(const TFontFace& Face, const TStripLayout& Layout)
        : FFace(Face), FState(*Face.FState), FLayout(Layout),
          FCoverage(static_cast<std::size_t>(Layout.CellWidth) * Layout.CellHeight) {
        FT_Set_Char_Size(FState.Face, 0, Fixed(Layout.PixelSize), 72, 72);
    }

    void Draw(const TStripCell& Cell, int32_t CellIndex, TPixelImage& Strip) {
        const FT_UInt Index = Cell.Character ? FState.Index(Cell.Character) : 0;
        if (Index == 0) return;
        // Measured before the glyph is loaded: an advance may be read by loading the glyph unscaled.
        const double AdvanceOrigin = std::round((FLayout.CellWidth - FFace.Advance(Cell.Character, FLayout.PixelSize)) / 2);
        if (FT_Load_Glyph(FState.Face, Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
        FT_Outline& Outline = FState.Face->glyph->outline;
        if (FState.Face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || Outline.n_points == 0) return;

        // FreeType counts rows from the bottom of the buffer up; the baseline lies Baseline rows down.
        const double OriginX = FLayout.CentreInk ? InkOrigin(Outline) : AdvanceOrigin;
        FT_Outline_Translate(&Outline, Fixed(OriginX), Fixed(FLayout.CellHeight - FLayout.Baseline));
        std::fill(FCoverage.begin(), FCoverage.end(), 0);
        FT_Bitmap Target{};
        Target.rows = static_cast<unsigned>(FLayout.CellHeight);
        Target.width = static_cast<unsigned>(FLayout.CellWidth);
        Target.pitch = FLayout.CellWidth;
        Target.buffer = FCoverage.data();
        Target.num_grays = 256;
        Target.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline_Get_Bitmap(FState.Library, &Outline, &Target);

        const double Band = std::max(1e-9, FLayout.GradientBottom - FLayout.GradientTop);
        for (int32_t Y = 0; Y < FLayout.CellHeight; ++Y) {
            const double T = std::clamp((Y + 0.5 - FLayout.GradientTop) / Band, 0.0, 1.0);
            const uint32_t Colour = Mix(Cell.Colours, T);
            const unsigned char* In = FCoverage.data() + static_cast<std::size_t>(Y) * FLayout.CellWidth;
            uint32_t* Out = Strip.Pixels.data() + static_cast<std::size_t>(Y) * Strip.Width +
                            static_cast<std::size_t>(CellIndex) * FLayout.CellWidth;
            for (int32_t X = 0; X < FLayout.CellWidth; ++X)
                if (In[X] >= MinCoverage) Out[X] = Shade(Colour, In[X]);
        }
    }

private:
    // Where a glyph's origin goes for its ink to be centred in its cell, Margin off the edges if it fits.
    double InkOrigin(const FT_Outline& Outline) const {
        FT_BBox Box;
        FT_Outline_Get_BBox(const_cast<FT_Outline*>(&Outline), &Box);
        const double Left = Box.xMin / 64.0, Right = Box.xMax / 64.0;
        return Place((FLayout.CellWidth - (Right - Left)) / 2 - Left, FLayout.Margin - Left,
                     FLayout.CellWidth - FLayout.Margin - Right);
    }

    const TFontFace& FFace;
    TFontFace::TState& FState;
    TStripLayout FLayout;
    std::vector<unsigned char> FCoverage;
};

TPixelImage RenderStrip(const TFontFace& Face, const TStripLayout& Layout, std::span<const TStripCell> Cells) {
    const std::string Problem = StripSizeProblem(Layout, Cells.size());
    if (!Problem.empty()) throw EFontError(Problem);
    TPixelImage Strip;
    Strip.Width = Layout.CellWidth * static_cast<int32_t>(Cells.size());
    Strip.Height = Layout.CellHeight;
    Strip.Pixels.assign(static_cast<std::size_t>(Strip.Width) * Strip.Height, 0);
    TStripRenderer Renderer(Face, Layout);
    for (std::size_t K = 0; K < Cells.size(); ++K) Renderer.Draw(Cells[K], static_cast<int32_t>(K), Strip);
    return Strip;
}
