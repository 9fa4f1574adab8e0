// Setting a text: letters from grapheme clusters (utf8proc), glyphs and their places from libraqm (HarfBuzz
// and FriBiDi), rows from "\n" and libunibreak's break opportunities, pictures drawn by FreeType.
#include "Typeset.h"

#include "FaceState.h" // the FreeType faces the glyphs come from

#include FT_OUTLINE_H // outlines moved into place and filled with anti-aliasing
#include FT_GLYPH_H   // a glyph taken from its slot, for the stroker
#include FT_STROKER_H // outlines drawn around the letters
#include FT_COLOR_H   // the layers and palettes of colour glyphs (COLR and CPAL)

#include <linebreak.h> // the Unicode line-breaking rules
#include <raqm.h>      // shaping and bidi in one
#include <utf8proc.h>  // code points and grapheme clusters

#include <algorithm> // std::max, std::min, std::upper_bound
#include <cmath>     // std::floor, std::lround
#include <iterator>  // a colour glyph's layers moved into a letter's
#include <memory>    // the raqm object's owner
#include <mutex>     // libunibreak's tables are made once
#include <optional>  // a colour glyph's picture, when it has one
#include <utility>   // the ranges of the conjunct rule's consonants

namespace {

// 26.6 fixed point, FreeType's and HarfBuzz's unit of pixel positions here.
FT_Pos Fixed(double Pixels) { return static_cast<FT_Pos>(std::lround(Pixels * 64)); }
int64_t FloorPixel(FT_Pos P) { return P >= 0 ? P / 64 : -((-P + 63) / 64); }
int64_t CeilPixel(FT_Pos P) { return -FloorPixel(-P); }

struct TCodePoint {
    char32_t C;
    std::size_t Begin, End; // bytes
};

std::vector<TCodePoint> Decode(std::string_view Utf8) {
    std::vector<TCodePoint> Points;
    for (std::size_t I = 0; I < Utf8.size();) {
        utf8proc_int32_t C = 0;
        const utf8proc_ssize_t Length =
            utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(Utf8.data() + I),
                             utf8proc_ssize_t(Utf8.size() - I), &C);
        // Invalid bytes (the reader refuses them) are a blank each, so that every byte belongs to a letter.
        const std::size_t Step = Length > 0 ? std::size_t(Length) : 1;
        Points.push_back({Length > 0 ? char32_t(C) : U'\uFFFD', I, I + Step});
        I += Step;
    }
    return Points;
}

// The conjunct rule of Unicode 15.1's grapheme clusters (GB9c), which utf8proc's tables predate: in
// Devanagari, Bengali, Gujarati, Oriya, Telugu and Malayalam a consonant, a virama (with marks or a ZWJ
// about it) and a consonant are one cluster. The consonants and viramas are those scripts' Consonant and
// Virama of Indic_Syllabic_Category, as the rule's own property is derived.
constexpr std::pair<char32_t, char32_t> ConjunctConsonants[] = {
    {0x0915, 0x0939}, {0x0958, 0x095F}, {0x0978, 0x097F}, {0x0995, 0x09A8}, {0x09AA, 0x09B0},
    {0x09B2, 0x09B2}, {0x09B6, 0x09B9}, {0x09DC, 0x09DD}, {0x09DF, 0x09DF}, {0x09F0, 0x09F1},
    {0x0A95, 0x0AA8}, {0x0AAA, 0x0AB0}, {0x0AB2, 0x0AB3}, {0x0AB5, 0x0AB9}, {0x0AF9, 0x0AF9},
    {0x0B15, 0x0B28}, {0x0B2A, 0x0B30}, {0x0B32, 0x0B33}, {0x0B35, 0x0B39}, {0x0B5C, 0x0B5D},
    {0x0B5F, 0x0B5F}, {0x0B71, 0x0B71}, {0x0C15, 0x0C28}, {0x0C2A, 0x0C39}, {0x0C58, 0x0C5A},
    {0x0D15, 0x0D3A},
};
constexpr char32_t ConjunctLinkers[] = {0x094D, 0x09CD, 0x0ACD, 0x0B4D, 0x0C4D, 0x0D4D};

bool IsConjunctConsonant(char32_t C) {
    const auto* Range = std::upper_bound(std::begin(ConjunctConsonants), std::end(ConjunctConsonants), C,
                                         [](char32_t X, const auto& R) { return X < R.first; });
    return Range != std::begin(ConjunctConsonants) && C <= std::prev(Range)->second;
}

bool IsConjunctLinker(char32_t C) {
    return std::find(std::begin(ConjunctLinkers), std::end(ConjunctLinkers), C) != std::end(ConjunctLinkers);
}

// The rule's Extend: a ZWJ, or a combining mark of a class above 0 (a nukta, an accent).
bool IsConjunctExtend(char32_t C) {
    return C == 0x200D || utf8proc_get_property(utf8proc_int32_t(C))->combining_class != 0;
}

// Whether the consonant at K follows a consonant and a run of linkers and extends, one linker at least:
// GB9c keeps it in one cluster with them.
bool JoinsConjunct(const std::vector<TCodePoint>& Points, std::size_t K) {
    if (!IsConjunctConsonant(Points[K].C)) return false;
    bool Linked = false;
    for (std::size_t J = K; J-- > 0;) {
        const char32_t C = Points[J].C;
        if (IsConjunctLinker(C))
            Linked = true;
        else if (!IsConjunctExtend(C))
            return Linked && IsConjunctConsonant(C);
    }
    return false;
}

// The bytes at which grapheme clusters start, and the end.
std::vector<std::size_t> GraphemeBounds(const std::vector<TCodePoint>& Points, std::size_t End) {
    std::vector<std::size_t> Bounds;
    utf8proc_int32_t State = 0;
    for (std::size_t K = 0; K < Points.size(); ++K)
        if (K == 0 || (utf8proc_grapheme_break_stateful(utf8proc_int32_t(Points[K - 1].C),
                                                        utf8proc_int32_t(Points[K].C), &State) &&
                       !JoinsConjunct(Points, K)))
            Bounds.push_back(Points[K].Begin);
    Bounds.push_back(End);
    return Bounds;
}

uint32_t Mix(const TGlyphColours& Colours, double T) {
    uint32_t Pixel = 0;
    for (int Shift : {16, 8, 0}) {
        const double From = Colours.Top >> Shift & 0xFF, To = Colours.Bottom >> Shift & 0xFF;
        Pixel |= static_cast<uint32_t>(std::lround(From + (To - From) * T)) << Shift;
    }
    return Pixel;
}

// Premultiplied Top laid over premultiplied Under.
uint32_t Over(uint32_t Top, uint32_t Under) {
    const uint32_t Left = 255 - (Top >> 24);
    uint32_t Pixel = 0;
    for (int Shift : {24, 16, 8, 0})
        Pixel |= std::min<uint32_t>(255, (Top >> Shift & 0xFF) + ((Under >> Shift & 0xFF) * Left + 127) / 255)
                 << Shift;
    return Pixel;
}

uint32_t Premultiplied(uint32_t Colour, uint32_t Coverage) {
    uint32_t Pixel = Coverage << 24;
    for (int Shift : {16, 8, 0}) Pixel |= ((Colour >> Shift & 0xFF) * Coverage + 127) / 255 << Shift;
    return Pixel;
}

struct TRaqmFree {
    void operator()(raqm_t* Raqm) const { raqm_destroy(Raqm); }
};

// A glyph as the shaper placed it: 26.6 from the row's pen start and baseline, y down.
struct TPlacedGlyph {
    FT_Face Face;
    FT_UInt Index;
    FT_Pos X, Y;
};

// A letter of one shaped row, before its picture is drawn.
struct TRowLetter {
    std::size_t Begin, End;
    FT_Pos Pen = 0, Advance = 0;
    bool Placed = false; // Pen holds the first glyph's
    std::vector<TPlacedGlyph> Glyphs = {};
};

class TSetter {
public:
    TSetter(std::string_view Text, std::span<const TFontFace* const> Faces, const TTypeStyle& Style,
            TGlyphAtlas& Atlas, const TFallbackFinder& Fallback)
        : FText(Text), FStyle(Style), FAtlas(Atlas), FPoints(Decode(Text)),
          FGraphemes(GraphemeBounds(FPoints, Text.size())), FFaces(Faces.begin(), Faces.end()),
          FFallback(Fallback) {
        const TFontFace& First = *FFaces.front();
        FPixelSize = First.PixelSizeForHeight(Style.Size);
        FAscent = std::lround(First.Ascent(FPixelSize));
        FRowPitch = std::lround(Style.LineHeight * Style.Size);
        ChooseFaces();
        for (const TFontFace* Face : FUsed) Size(Face->State().Face);
    }

    TSetText Set() {
        TSetText Set;
        std::size_t Start = 0;
        for (;;) {
            const std::size_t NewLine = std::min(FText.find('\n', Start), FText.size());
            for (const auto& [Begin, End] : Rows(Start, NewLine)) AddRow(Set, Begin, End);
            if (NewLine == FText.size()) break;
            // The "\n" is a blank letter of its own at the end of its row, so that every byte has a letter.
            TSetLetter Break;
            Break.Begin = NewLine;
            Break.End = NewLine + 1;
            Break.Row = Set.Rows - 1;
            Break.Baseline = double(FAscent + int64_t(Break.Row) * FRowPitch);
            Set.Letters.push_back(Break);
            Start = NewLine + 1;
        }
        Set.Height = int32_t(std::max<int64_t>(0, int64_t(Set.Rows - 1) * FRowPitch + FStyle.Size));
        return Set;
    }

private:
    // Sizes a face to the rows' pixels to the em. A face of colour bitmaps only (Noto Color Emoji) has
    // strikes of a few sizes: the smallest at least as large is taken, or the largest, and its glyphs'
    // places and pictures are scaled to the size.
    void Size(FT_Face Face) {
        double Scale = 1;
        if (FT_IS_SCALABLE(Face)) {
            FT_Set_Char_Size(Face, 0, Fixed(FPixelSize), 72, 72);
        } else {
            int Best = 0;
            for (int K = 0; K < Face->num_fixed_sizes; ++K) {
                const FT_Pos Have = Face->available_sizes[K].y_ppem,
                             Chosen = Face->available_sizes[Best].y_ppem;
                const FT_Pos Need = Fixed(FPixelSize);
                if ((Chosen < Need && Have > Chosen) || (Have >= Need && Have < Chosen)) Best = K;
            }
            FT_Select_Size(Face, Best);
            Scale = FPixelSize / (Face->available_sizes[Best].y_ppem / 64.0);
        }
        FScales[Face] = Scale;
    }

    FT_Pos Scaled(FT_Pos Value, FT_Face Face) const {
        const double Scale = FScales.at(Face);
        return Scale == 1 ? Value : FT_Pos(std::lround(double(Value) * Scale));
    }

    // A font for every grapheme cluster: the first that has its first character, given or found.
    void ChooseFaces() {
        for (std::size_t G = 0; G + 1 < FGraphemes.size(); ++G) {
            const TCodePoint& Lead =
                *std::lower_bound(FPoints.begin(), FPoints.end(), FGraphemes[G],
                                  [](const TCodePoint& P, std::size_t B) { return P.Begin < B; });
            FFaceOf.push_back(FaceFor(Lead));
        }
    }

    const TFontFace* FaceFor(const TCodePoint& Point) {
        const char32_t C = Point.C;
        // Controls and the blanks of every font need no glyph of their own.
        if (C < U' ' || C == 0x7F || (C >= 0x80 && C < 0xA0)) return Use(FFaces.front());
        for (const TFontFace* Face : FFaces)
            if (Face->HasGlyph(C)) return Use(Face);
        if (FFallback)
            if (const TFontFace* Found = FFallback(C)) return Use(Found);
        if (C == U' ' || C == 0xA0) return Use(FFaces.front());
        throw EMissingGlyph("no installed font has a glyph for the character", Point.Begin, C);
    }

    const TFontFace* Use(const TFontFace* Face) {
        if (std::find(FUsed.begin(), FUsed.end(), Face) == FUsed.end()) FUsed.push_back(Face);
        return Face;
    }

    // The grapheme cluster that byte B belongs to.
    std::size_t GraphemeOf(std::size_t B) const {
        return std::size_t(std::upper_bound(FGraphemes.begin(), FGraphemes.end(), B) - FGraphemes.begin()) -
               1;
    }

    // The letters of the bytes Begin to End shaped as one row, in reading order, with their glyphs.
    std::vector<TRowLetter> Shape(std::size_t Begin, std::size_t End) const {
        if (Begin == End) return {};
        const std::unique_ptr<raqm_t, TRaqmFree> Raqm(raqm_create());
        if (!Raqm || !raqm_set_text_utf8(Raqm.get(), FText.data() + Begin, End - Begin) ||
            !raqm_set_par_direction(Raqm.get(), RAQM_DIRECTION_DEFAULT) ||
            !raqm_set_freetype_face(Raqm.get(), FFaces.front()->State().Face) ||
            !raqm_set_freetype_load_flags(Raqm.get(), FT_LOAD_NO_HINTING))
            throw EFontError("the shaper cannot start");
        for (std::size_t G = GraphemeOf(Begin); G + 1 < FGraphemes.size() && FGraphemes[G] < End; ++G)
            if (FFaceOf[G] != FFaces.front())
                raqm_set_freetype_face_range(Raqm.get(), FFaceOf[G]->State().Face, FGraphemes[G] - Begin,
                                             FGraphemes[G + 1] - FGraphemes[G]);
        // Ligatures that would join letters into one glyph are left out, so that each letter animates
        // alone; the forms a script requires (Arabic joining and its lam-alef, Indic conjuncts) stay.
        for (const char* Feature : {"-liga", "-clig", "-dlig", "-hlig"})
            raqm_add_font_feature(Raqm.get(), Feature, -1);
        if (!raqm_layout(Raqm.get())) throw EFontError("the shaper cannot set the text");
        std::size_t Count = 0;
        const raqm_glyph_t* Glyphs = raqm_get_glyphs(Raqm.get(), &Count);

        // A letter ends where a grapheme cluster and a cluster of the shaper end together: a glyph that
        // joins two clusters makes them one letter.
        std::vector<bool> ClusterStart(End - Begin + 1, false);
        for (std::size_t K = 0; K < Count; ++K) ClusterStart[Glyphs[K].cluster] = true;
        std::vector<TRowLetter> Letters;
        for (std::size_t G = GraphemeOf(Begin); G + 1 < FGraphemes.size() && FGraphemes[G] < End; ++G) {
            const std::size_t B = FGraphemes[G];
            if (Letters.empty() || ClusterStart[B - Begin])
                Letters.push_back({B, FGraphemes[G + 1]});
            else
                Letters.back().End = FGraphemes[G + 1];
        }
        FT_Pos Pen = 0;
        for (std::size_t K = 0; K < Count; ++K) {
            const raqm_glyph_t& G = Glyphs[K];
            const std::size_t Byte = Begin + G.cluster;
            TRowLetter& Letter =
                *std::prev(std::upper_bound(Letters.begin(), Letters.end(), Byte,
                                            [](std::size_t B, const TRowLetter& L) { return B < L.Begin; }));
            if (!Letter.Placed) Letter.Pen = Pen;
            Letter.Placed = true;
            const FT_Pos Advance = Scaled(G.x_advance, G.ftface);
            Letter.Advance += Advance;
            Letter.Glyphs.push_back(
                {G.ftface, G.index, Pen + Scaled(G.x_offset, G.ftface), -Scaled(G.y_offset, G.ftface)});
            Pen += Advance;
        }
        return Letters;
    }

    // The rows of the paragraph Begin to End: one, or broken at the wrap width where the rules allow.
    std::vector<std::pair<std::size_t, std::size_t>> Rows(std::size_t Begin, std::size_t End) const {
        if (FStyle.Wrap <= 0 || Begin == End) return {{Begin, End}};
        const std::vector<bool> Breaks = BreaksAfter(Begin, End);
        std::vector<std::pair<std::size_t, std::size_t>> Rows;
        std::size_t RowStart = Begin;
        FT_Pos Width = 0, Inked = 0;
        std::size_t LastBreak = 0; // the end of the last letter after which a break is allowed, 0 for none
        FT_Pos WidthAtBreak = 0;
        for (const TRowLetter& Letter : Shape(Begin, End)) {
            Width += Letter.Advance;
            const bool Blank = Blanks(Letter.Begin, Letter.End);
            // Blanks at a row's end hang past the wrap width.
            if (!Blank) Inked = Width;
            if (Inked > Fixed(FStyle.Wrap) && LastBreak > RowStart) {
                Rows.push_back({RowStart, LastBreak});
                RowStart = LastBreak;
                Width -= WidthAtBreak;
                Inked = Blank ? 0 : Width;
                LastBreak = 0;
            }
            if (Letter.End < End && Breaks[Letter.End - 1 - Begin]) {
                LastBreak = Letter.End;
                WidthAtBreak = Width;
            }
        }
        Rows.push_back({RowStart, End});
        return Rows;
    }

    // For each byte of Begin to End, whether a row may break after it.
    std::vector<bool> BreaksAfter(std::size_t Begin, std::size_t End) const {
        std::vector<bool> After(End - Begin, false);
        static std::once_flag Once;
        std::call_once(Once, init_linebreak);
        std::vector<char> Breaks(End - Begin);
        set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(FText.data() + Begin), End - Begin, nullptr,
                            Breaks.data());
        for (std::size_t I = 0; I < After.size(); ++I) After[I] = Breaks[I] == LINEBREAK_ALLOWBREAK;
        return After;
    }

    bool Blanks(std::size_t Begin, std::size_t End) const {
        for (std::size_t I = Begin; I < End; ++I)
            if (FText[I] != ' ' && FText[I] != '\t') return false;
        return true;
    }

    void AddRow(TSetText& Set, std::size_t Begin, std::size_t End) {
        const int32_t Row = Set.Rows++;
        std::vector<TRowLetter> Letters = Shape(Begin, End);
        // A row's advance, less the blanks at its end, is what it is aligned by.
        std::size_t Last = End;
        while (Last > Begin && FText[Last - 1] == ' ') --Last;
        FT_Pos Advance = 0;
        for (const TRowLetter& Letter : Letters)
            if (Letter.Begin < Last) Advance += Letter.Advance;
        const FT_Pos Shift = 64 * (FStyle.Align == TAlign::Left     ? 0
                                   : FStyle.Align == TAlign::Centre ? -std::lround(Advance / 128.0)
                                                                    : -std::lround(Advance / 64.0));
        const FT_Pos Baseline = 64 * (FAscent + int64_t(Row) * FRowPitch);
        const double RowLeft = double(Shift) / 64, RowRight = double(Shift + Advance) / 64;
        if (Row == 0 || RowLeft < Set.Left) Set.Left = RowLeft;
        if (Row == 0 || RowRight > Set.Right) Set.Right = RowRight;
        for (TRowLetter& Shaped : Letters) {
            TSetLetter Letter;
            Letter.Begin = Shaped.Begin;
            Letter.End = Shaped.End;
            Letter.PenX = double(Shaped.Pen + Shift) / 64;
            Letter.Baseline = double(Baseline) / 64;
            Letter.Advance = double(Shaped.Advance) / 64;
            Letter.Row = Row;
            for (TPlacedGlyph& Glyph : Shaped.Glyphs) {
                Glyph.X += Shift;
                Glyph.Y += Baseline;
            }
            Draw(Shaped.Glyphs, int64_t(Row) * FRowPitch, Letter);
            Set.Letters.push_back(Letter);
        }
    }

    // A colour glyph's picture (premultiplied BGRA from FreeType), or nothing for a glyph of outlines.
    struct TColourGlyph {
        int64_t Left = 0, Top = 0; // from (x, y), at the rows' size
        int32_t Width = 0, Height = 0;
        std::vector<uint32_t> Pixels; // 0xAARRGGBB, premultiplied, at the rows' size
    };

    std::optional<TColourGlyph> LoadColour(const TPlacedGlyph& Glyph) const {
        if (FT_IS_SCALABLE(Glyph.Face) || FT_Load_Glyph(Glyph.Face, Glyph.Index, FT_LOAD_COLOR) != 0)
            return std::nullopt;
        const FT_GlyphSlot Slot = Glyph.Face->glyph;
        const FT_Bitmap& Bitmap = Slot->bitmap;
        if (Bitmap.pixel_mode != FT_PIXEL_MODE_BGRA || Bitmap.width == 0 || Bitmap.rows == 0)
            return std::nullopt;
        // Scaled by the box filter: each target pixel the mean of the strike's pixels under it.
        const double Scale = FScales.at(Glyph.Face);
        TColourGlyph Colour;
        Colour.Width = std::max(1, int32_t(std::lround(Bitmap.width * Scale)));
        Colour.Height = std::max(1, int32_t(std::lround(Bitmap.rows * Scale)));
        Colour.Left = FloorPixel(Glyph.X) + std::lround(Slot->bitmap_left * Scale);
        Colour.Top = FloorPixel(Glyph.Y) - std::lround(Slot->bitmap_top * Scale);
        Colour.Pixels.assign(std::size_t(Colour.Width) * Colour.Height, 0);
        for (int32_t Y = 0; Y < Colour.Height; ++Y)
            for (int32_t X = 0; X < Colour.Width; ++X) {
                const unsigned X0 = unsigned(X * double(Bitmap.width) / Colour.Width),
                               X1 = std::max(X0 + 1, unsigned((X + 1) * double(Bitmap.width) / Colour.Width));
                const unsigned Y0 = unsigned(Y * double(Bitmap.rows) / Colour.Height),
                               Y1 = std::max(Y0 + 1, unsigned((Y + 1) * double(Bitmap.rows) / Colour.Height));
                uint64_t Sum[4] = {0, 0, 0, 0};
                for (unsigned V = Y0; V < Y1 && V < Bitmap.rows; ++V)
                    for (unsigned U = X0; U < X1 && U < Bitmap.width; ++U) {
                        const unsigned char* P =
                            Bitmap.buffer + std::ptrdiff_t(V) * Bitmap.pitch + 4 * U; // B, G, R, A
                        for (int C = 0; C < 4; ++C) Sum[C] += P[C];
                    }
                const uint64_t N = uint64_t(Y1 - Y0) * (X1 - X0);
                const auto Mean = [&](int C) { return uint32_t((Sum[C] + N / 2) / N); };
                Colour.Pixels[std::size_t(Y) * Colour.Width + X] =
                    Mean(3) << 24 | Mean(2) << 16 | Mean(1) << 8 | Mean(0);
            }
        return Colour;
    }

    // A layer of a letter's picture: glyphs filled together, the brightest kept where two overlap, in the
    // rows' colours or in one colour of the font's palette.
    struct TLayer {
        std::vector<TPlacedGlyph> Glyphs;
        bool Own = false;    // in Colour rather than the rows' colours
        uint32_t Colour = 0; // 0xAARRGGBB, not premultiplied
    };

    // The layers of a letter's glyphs of outlines, in the order they are painted: a colour glyph of the
    // font's COLR table is its layers, each in its palette colour (the layers FreeType lists, in the
    // font's first palette), and the plain glyphs between colour glyphs are one layer in the rows' colours.
    static std::vector<TLayer> Layers(const std::vector<TPlacedGlyph>& Glyphs) {
        std::vector<TLayer> Layers;
        for (const TPlacedGlyph& Glyph : Glyphs) {
            std::vector<TLayer> Own = ColourLayers(Glyph);
            if (!Own.empty()) {
                std::move(Own.begin(), Own.end(), std::back_inserter(Layers));
                continue;
            }
            if (Layers.empty() || Layers.back().Own) Layers.emplace_back();
            Layers.back().Glyphs.push_back(Glyph);
        }
        return Layers;
    }

    static std::vector<TLayer> ColourLayers(const TPlacedGlyph& Glyph) {
        const FT_Face Face = Glyph.Face;
        FT_Palette_Data Data;
        FT_Color* Palette = nullptr;
        if (!FT_IS_SCALABLE(Face) || !FT_HAS_COLOR(Face) || FT_Palette_Data_Get(Face, &Data) != 0 ||
            FT_Palette_Select(Face, 0, &Palette) != 0)
            return {};
        std::vector<TLayer> Layers;
        FT_LayerIterator Iterator{};
        FT_UInt Index = 0, ColourIndex = 0;
        while (FT_Get_Color_Glyph_Layer(Face, Glyph.Index, &Index, &ColourIndex, &Iterator)) {
            TLayer Layer;
            Layer.Glyphs.push_back({Face, Index, Glyph.X, Glyph.Y});
            // 0xFFFF is the text's own colour; an index past the palette is taken as that too.
            if (ColourIndex < Data.num_palette_entries) {
                const FT_Color& C = Palette[ColourIndex];
                Layer.Own = true;
                Layer.Colour =
                    uint32_t(C.alpha) << 24 | uint32_t(C.red) << 16 | uint32_t(C.green) << 8 | C.blue;
            }
            Layers.push_back(std::move(Layer));
        }
        return Layers;
    }

    // Draws a letter's glyphs into one picture: its layers of outlines filled by their coverage, one over
    // the other, those in the rows' colours coloured from the top of its row (RowTop, from y) to the row's
    // bottom; colour bitmaps laid over them in their own colours.
    void Draw(const std::vector<TPlacedGlyph>& Glyphs, int64_t RowTop, TSetLetter& Letter) const {
        int64_t Left = INT64_MAX, Top = INT64_MAX, Right = INT64_MIN, Bottom = INT64_MIN;
        const auto Extend = [&](int64_t L, int64_t T, int64_t R, int64_t B) {
            Left = std::min(Left, L), Top = std::min(Top, T), Right = std::max(Right, R),
            Bottom = std::max(Bottom, B);
        };
        std::vector<TColourGlyph> Colours;
        std::vector<TPlacedGlyph> Plain;
        for (const TPlacedGlyph& Glyph : Glyphs) {
            if (std::optional<TColourGlyph> Colour = LoadColour(Glyph)) {
                Extend(Colour->Left, Colour->Top, Colour->Left + Colour->Width, Colour->Top + Colour->Height);
                Colours.push_back(std::move(*Colour));
            } else {
                Plain.push_back(Glyph);
            }
        }
        const std::vector<TLayer> Painted = Layers(Plain);
        // Every outline painted: the ink's box, and what the ring is drawn around.
        std::vector<TPlacedGlyph> Shapes;
        for (const TLayer& Layer : Painted)
            Shapes.insert(Shapes.end(), Layer.Glyphs.begin(), Layer.Glyphs.end());
        for (const TPlacedGlyph& Glyph : Shapes) {
            FT_Outline* Outline = Load(Glyph);
            if (!Outline) continue;
            FT_BBox Box;
            FT_Outline_Get_CBox(Outline, &Box);
            Extend(FloorPixel(Box.xMin), -CeilPixel(Box.yMax), CeilPixel(Box.xMax), -FloorPixel(Box.yMin));
        }
        if (Left >= Right || Top >= Bottom) return;
        // Room for the outline around the ink, and for the shadow beside and under both.
        const int64_t Stroke = FStyle.Outline > 0 ? int64_t(std::ceil(FStyle.Outline)) + 1 : 0;
        const int64_t Blur = FStyle.Shadow ? int64_t(std::ceil(FStyle.ShadowBlur)) : 0;
        Left -= Stroke, Top -= Stroke, Right += Stroke, Bottom += Stroke;
        if (FStyle.Shadow) {
            Left = std::min(Left, Left + FStyle.ShadowX - Blur),
            Right = std::max(Right, Right + FStyle.ShadowX + Blur);
            Top = std::min(Top, Top + FStyle.ShadowY - Blur),
            Bottom = std::max(Bottom, Bottom + FStyle.ShadowY + Blur);
        }
        const int32_t Width = int32_t(Right - Left), Height = int32_t(Bottom - Top);
        std::vector<uint32_t> Pixels(std::size_t(Width) * Height, 0);
        if (Stroke > 0) {
            const std::vector<unsigned char> Border =
                Cover(Shapes, Left, Bottom, Width, Height, FStyle.Outline);
            for (std::size_t I = 0; I < Pixels.size(); ++I)
                Pixels[I] = Premultiplied(FStyle.OutlineColour, Border[I]);
        }
        for (const TLayer& Layer : Painted) {
            const std::vector<unsigned char> Coverage = Cover(Layer.Glyphs, Left, Bottom, Width, Height, 0);
            const uint32_t Opacity = Layer.Colour >> 24;
            for (int32_t Y = 0; Y < Height; ++Y) {
                const double T = std::clamp((double(Top + Y) + 0.5 - double(RowTop)) / FStyle.Size, 0.0, 1.0);
                const uint32_t Colour = Layer.Own ? Layer.Colour & 0xFFFFFF : Mix(FStyle.Colours, T);
                for (int32_t X = 0; X < Width; ++X) {
                    const std::size_t I = std::size_t(Y) * Width + X;
                    const uint32_t Covered = Layer.Own ? (Coverage[I] * Opacity + 127) / 255 : Coverage[I];
                    if (Covered) Pixels[I] = Over(Premultiplied(Colour, Covered), Pixels[I]);
                }
            }
        }
        for (const TColourGlyph& Colour : Colours)
            for (int32_t Y = 0; Y < Colour.Height; ++Y)
                for (int32_t X = 0; X < Colour.Width; ++X) {
                    uint32_t& Under = Pixels[std::size_t(Colour.Top - Top + Y) * Width +
                                             std::size_t(Colour.Left - Left + X)];
                    Under = Over(Colour.Pixels[std::size_t(Y) * Colour.Width + X], Under);
                }
        if (FStyle.Shadow) Pixels = OverShadow(Pixels, Width, Height);
        if (std::all_of(Pixels.begin(), Pixels.end(), [](uint32_t P) { return (P >> 24) == 0; })) return;
        Letter.Blank = false;
        Letter.Left = int32_t(Left);
        Letter.Top = int32_t(Top);
        Letter.Picture = FAtlas.Place(Width, Height, std::move(Pixels));
    }

    // The coverage of the glyphs' outlines in a Width × Height picture whose left edge is Left and bottom
    // edge Bottom (from y): their fill, or with Border above 0 the ring that FreeType's stroker draws that
    // many pixels out from the outline. The brightest is kept where two glyphs overlap.
    std::vector<unsigned char> Cover(const std::vector<TPlacedGlyph>& Glyphs, int64_t Left, int64_t Bottom,
                                     int32_t Width, int32_t Height, double Border) const {
        FT_Library Library = FFaces.front()->State().Library;
        std::vector<unsigned char> Coverage(std::size_t(Width) * Height, 0), One(Coverage.size());
        FT_Stroker Stroker = nullptr;
        if (Border > 0) {
            if (FT_Stroker_New(Library, &Stroker) != 0) return Coverage;
            FT_Stroker_Set(Stroker, Fixed(Border), FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
        for (const TPlacedGlyph& Glyph : Glyphs) {
            FT_Outline* Outline = FT_IS_SCALABLE(Glyph.Face) ? Load(Glyph) : nullptr;
            if (!Outline) continue;
            FT_Glyph Stroked = nullptr;
            if (Stroker) {
                if (FT_Get_Glyph(Glyph.Face->glyph, &Stroked) != 0) continue;
                if (FT_Glyph_StrokeBorder(&Stroked, Stroker, false, true) != 0 ||
                    Stroked->format != FT_GLYPH_FORMAT_OUTLINE) {
                    FT_Done_Glyph(Stroked);
                    continue;
                }
                Outline = &reinterpret_cast<FT_OutlineGlyph>(Stroked)->outline;
            }
            FT_Outline_Translate(Outline, -64 * Left, 64 * Bottom);
            std::fill(One.begin(), One.end(), 0);
            FT_Bitmap Target{};
            Target.rows = unsigned(Height);
            Target.width = unsigned(Width);
            Target.pitch = Width;
            Target.buffer = One.data();
            Target.num_grays = 256;
            Target.pixel_mode = FT_PIXEL_MODE_GRAY;
            FT_Outline_Get_Bitmap(Library, Outline, &Target);
            if (Stroked) FT_Done_Glyph(Stroked);
            for (std::size_t I = 0; I < One.size(); ++I) Coverage[I] = std::max(Coverage[I], One[I]);
        }
        if (Stroker) FT_Stroker_Done(Stroker);
        return Coverage;
    }

    // Pixels laid over their shadow: their coverage moved by the shadow's offset, blurred by three box
    // blurs (near a Gaussian of the blur's width) and drawn in the shadow's colour and opacity.
    std::vector<uint32_t> OverShadow(const std::vector<uint32_t>& Pixels, int32_t Width,
                                     int32_t Height) const {
        std::vector<double> Alpha(Pixels.size(), 0);
        for (int32_t Y = 0; Y < Height; ++Y)
            for (int32_t X = 0; X < Width; ++X) {
                const int32_t FromX = X - FStyle.ShadowX, FromY = Y - FStyle.ShadowY;
                if (FromX >= 0 && FromX < Width && FromY >= 0 && FromY < Height)
                    Alpha[std::size_t(Y) * Width + X] =
                        (Pixels[std::size_t(FromY) * Width + FromX] >> 24) / 255.0;
            }
        const int32_t Radius = int32_t(std::lround(FStyle.ShadowBlur / 3));
        for (int Pass = 0; Pass < 3 && Radius > 0; ++Pass) {
            BoxBlur(Alpha, Width, Height, Radius, 1, Width);
            BoxBlur(Alpha, Height, Width, Radius, Width, 1);
        }
        const double Opacity = (FStyle.ShadowColour >> 24) / 255.0;
        std::vector<uint32_t> Shadowed(Pixels.size());
        for (std::size_t I = 0; I < Pixels.size(); ++I) {
            const uint32_t Cover = uint32_t(std::lround(std::clamp(Alpha[I] * Opacity, 0.0, 1.0) * 255));
            Shadowed[I] = Over(Pixels[I], Premultiplied(FStyle.ShadowColour & 0xFFFFFF, Cover));
        }
        return Shadowed;
    }

    // One pass of a box blur of Radius along Count lines of Length values, Step apart within a line and
    // Next apart between lines.
    static void BoxBlur(std::vector<double>& Values, int32_t Length, int32_t Count, int32_t Radius,
                        int32_t Step, int32_t Next) {
        std::vector<double> Line(static_cast<std::size_t>(Length));
        for (int32_t L = 0; L < Count; ++L) {
            double* First = Values.data() + std::ptrdiff_t(L) * Next;
            for (int32_t K = 0; K < Length; ++K) Line[std::size_t(K)] = First[std::ptrdiff_t(K) * Step];
            double Sum = 0;
            for (int32_t K = -Radius; K <= Radius; ++K)
                Sum += K >= 0 && K < Length ? Line[std::size_t(K)] : 0;
            for (int32_t K = 0; K < Length; ++K) {
                First[std::ptrdiff_t(K) * Step] = Sum / (2 * Radius + 1);
                const int32_t Out = K - Radius, In = K + Radius + 1;
                if (Out >= 0) Sum -= Line[std::size_t(Out)];
                if (In < Length) Sum += Line[std::size_t(In)];
            }
        }
    }

    // The glyph's outline at its place, in FreeType's y-up space; null for a glyph without one.
    static FT_Outline* Load(const TPlacedGlyph& Glyph) {
        if (FT_Load_Glyph(Glyph.Face, Glyph.Index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return nullptr;
        FT_GlyphSlot Slot = Glyph.Face->glyph;
        if (Slot->format != FT_GLYPH_FORMAT_OUTLINE || Slot->outline.n_points == 0) return nullptr;
        FT_Outline_Translate(&Slot->outline, Glyph.X, -Glyph.Y);
        return &Slot->outline;
    }

    std::string_view FText;
    const TTypeStyle& FStyle;
    TGlyphAtlas& FAtlas;
    std::vector<TCodePoint> FPoints;
    std::vector<std::size_t> FGraphemes;
    std::vector<const TFontFace*> FFaces;
    const TFallbackFinder& FFallback;
    std::vector<const TFontFace*> FFaceOf; // per grapheme cluster
    std::vector<const TFontFace*> FUsed;
    std::map<FT_Face, double> FScales; // of each face's strike to the rows' size; 1 for outlines
    double FPixelSize = 0;
    int64_t FAscent = 0, FRowPitch = 0;
};

} // namespace

TRect TGlyphAtlas::Place(int32_t Width, int32_t Height, std::vector<uint32_t> Pixels) {
    auto& Same = FByPixels[Pixels];
    for (const std::size_t K : Same)
        if (FPictures[K].At.Width() == Width) return FPictures[K].At;
    if (Width > AtlasSide || Height > AtlasSide)
        throw EFontError("a glyph of " + std::to_string(Width) + " × " + std::to_string(Height) +
                         " pixels is larger than the " + std::to_string(AtlasSide) + " × " +
                         std::to_string(AtlasSide) + " pixels of the glyph atlas");
    if (FShelfRight + Width > AtlasSide) {
        FShelfTop += FShelfHeight;
        FShelfHeight = FShelfRight = 0;
    }
    if (FShelfTop + std::max(FShelfHeight, Height) > AtlasSide)
        throw EFontError("the scene's glyph pictures need more than the " + std::to_string(AtlasSide) +
                         " × " + std::to_string(AtlasSide) + " pixels (" +
                         std::to_string(int64_t(AtlasSide) * AtlasSide) +
                         ") of the glyph atlas; use a smaller size or fewer distinct letters");
    const TRect At{FShelfRight, FShelfTop, FShelfRight + Width, FShelfTop + Height};
    FShelfRight += Width;
    FShelfHeight = std::max(FShelfHeight, Height);
    FRight = std::max(FRight, FShelfRight);
    Same.push_back(FPictures.size());
    FPictures.push_back({At, std::move(Pixels)});
    return At;
}

TPixelImage TGlyphAtlas::Image() const {
    TPixelImage Image;
    Image.Width = std::max(1, FRight);
    Image.Height = std::max(1, FShelfTop + FShelfHeight);
    Image.Pixels.assign(std::size_t(Image.Width) * Image.Height, 0);
    for (const TPicture& Picture : FPictures)
        for (int32_t Y = 0; Y < Picture.At.Height(); ++Y)
            std::copy_n(Picture.Pixels.begin() + std::ptrdiff_t(Y) * Picture.At.Width(), Picture.At.Width(),
                        Image.Pixels.begin() + std::ptrdiff_t(Picture.At.Top + Y) * Image.Width +
                            Picture.At.Left);
    return Image;
}

TSetText SetText(std::string_view Utf8, std::span<const TFontFace* const> Faces, const TTypeStyle& Style,
                 TGlyphAtlas& Atlas, const TFallbackFinder& Fallback) {
    if (Faces.empty()) throw EFontError("a text needs a font");
    return TSetter(Utf8, Faces, Style, Atlas, Fallback).Set();
}
