// The byte texts of a scene: Windows-1251 for a glyph strip, the scene's own alphabet for a font.
#include "Alphabet.h"

#include "Cp1251.h" // texts to Windows-1251, and where a character without a code stands

#include <utf8proc.h> // a character's bidirectional class, category and combining class; NFC

#include <cstdio>  // std::snprintf of a code point
#include <cstdlib> // std::free of utf8proc's results
#include <map>     // the cell of each character in its colours
#include <memory>  // the owner of utf8proc's results

namespace {

const utf8proc_property_t& Property(char32_t C) { return *utf8proc_get_property(utf8proc_int32_t(C)); }

// The directions of the characters of right-to-left scripts, and of the controls that start such text.
bool RightToLeft(char32_t C) {
    switch (Property(C).bidi_class) {
    case UTF8PROC_BIDI_CLASS_R:
    case UTF8PROC_BIDI_CLASS_AL:
    case UTF8PROC_BIDI_CLASS_RLE:
    case UTF8PROC_BIDI_CLASS_RLO:
    case UTF8PROC_BIDI_CLASS_RLI:
        return true;
    default:
        return false;
    }
}

bool CombiningMark(char32_t C) {
    const auto Category = Property(C).category;
    return Category == UTF8PROC_CATEGORY_MN || Category == UTF8PROC_CATEGORY_MC || Category == UTF8PROC_CATEGORY_ME;
}

std::string MarkRefusal(char32_t Mark) {
    return "the character " + CharacterName(CharacterUtf8(Mark), Mark) +
           " is a combining mark that NFC does not join with the character before it into one; one "
           "character is one letter here, so it would be drawn apart";
}

// Why a character cannot be a letter of its own, drawn left to right; "" when it can.
std::string Refusal(char32_t C) {
    const std::string Name = CharacterName(CharacterUtf8(C), C);
    if (RightToLeft(C))
        return "the character " + Name +
               " is written right to left; lines are drawn left to right, one character a letter, so it "
               "would be drawn in the wrong order";
    if (CombiningMark(C)) return MarkRefusal(C);
    if (Property(C).category == UTF8PROC_CATEGORY_CF)
        return "the character " + Name +
               " joins or shapes the characters around it and has no letter of its own; one character is "
               "one letter here, so it would not do its work";
    return "";
}

// The code points of a text as written; a byte that starts no character of UTF-8 reads as U+FFFD.
std::u32string CodePoints(const std::string& Utf8) {
    std::u32string Result;
    const auto* At = reinterpret_cast<const utf8proc_uint8_t*>(Utf8.data());
    utf8proc_ssize_t Left = utf8proc_ssize_t(Utf8.size());
    while (Left > 0) {
        utf8proc_int32_t C = 0;
        const utf8proc_ssize_t Read = utf8proc_iterate(At, Left, &C);
        if (Read <= 0) {
            Result += U'\uFFFD';
            ++At, --Left;
            continue;
        }
        Result += char32_t(C);
        At += Read, Left -= Read;
    }
    return Result;
}

// The NFC form of the code points From to To.
std::u32string Composed(const char32_t* From, const char32_t* To) {
    std::string Utf8;
    for (const char32_t* C = From; C != To; ++C) Utf8 += CharacterUtf8(*C);
    utf8proc_uint8_t* Nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(Utf8.c_str()));
    const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> Owner(Nfc, &std::free);
    return Nfc ? CodePoints(reinterpret_cast<const char*>(Nfc)) : std::u32string(From, To);
}

// A character and the colours it is drawn in: one cell each.
struct TCellKey {
    char32_t Character;
    uint32_t Top, Bottom;
    auto operator<=>(const TCellKey&) const = default;
};

} // namespace

std::string CharacterUtf8(char32_t CodePoint) {
    utf8proc_uint8_t Bytes[4];
    const utf8proc_ssize_t Size = utf8proc_encode_char(utf8proc_int32_t(CodePoint), Bytes);
    // A surrogate or a value past U+10FFFF has no UTF-8 form: shown as the replacement character.
    if (Size <= 0 || (CodePoint >= 0xD800 && CodePoint < 0xE000)) return "\xEF\xBF\xBD";
    return std::string(reinterpret_cast<const char*>(Bytes), std::size_t(Size));
}

std::string CharacterName(const std::string& Character, char32_t CodePoint) {
    char Code[16];
    std::snprintf(Code, sizeof Code, "U+%04X", static_cast<unsigned>(CodePoint));
    // A control character (C0, DEL, C1) has no picture, and would break the message's line.
    const bool Control = CodePoint < 0x20 || (CodePoint >= 0x7F && CodePoint < 0xA0);
    return Control ? std::string(Code) : "\"" + Character + "\" (" + Code + ")";
}

std::string EncodeCp1251(const std::string& Source, std::size_t Line) {
    try {
        return ToCp1251(Source);
    } catch (const ECp1251Error& Bad) {
        throw ETextProblem("the character " + CharacterName(Bad.Character, Bad.CodePoint) +
                               " has no Windows-1251 code; a glyph strip holds Windows-1251 only: to show it, "
                               "give the scene a [font] table with a family that has it",
                           Line, Bad.Index, Bad.Character, Bad.CodePoint);
    }
}

void EncodeCp1251(std::vector<TSceneLine>& Lines) {
    for (std::size_t I = 0; I < Lines.size(); ++I) Lines[I].Text = EncodeCp1251(Lines[I].Source, I);
}

TAlphabet EncodeAlphabet(std::vector<TSceneLine>& Lines, const TGlyphColours& Colours, TAlphabet From) {
    TAlphabet Alphabet = std::move(From);
    std::map<TCellKey, std::size_t> CellOf;
    for (std::size_t K = 0; K < Alphabet.Cells.size(); ++K)
        CellOf.emplace(TCellKey{Alphabet.Cells[K].Character, Alphabet.Cells[K].Colours.Top,
                                Alphabet.Cells[K].Colours.Bottom},
                       K);
    std::size_t Distinct = Alphabet.Cells.size();
    bool LineColours = false;
    std::optional<ETextProblem> FirstOutside;
    for (std::size_t L = 0; L < Lines.size(); ++L) {
        TSceneLine& Line = Lines[L];
        const TGlyphColours Drawn = Line.Colours.value_or(Colours);
        LineColours = LineColours || Line.Colours.has_value();
        const std::u32string Written = CodePoints(Line.Source);
        std::string Text;
        // A character and the marks after it make one letter when NFC composes them into one character.
        for (std::size_t I = 0; I < Written.size();) {
            std::size_t End = I + 1;
            while (End < Written.size() && Property(Written[End]).combining_class != 0) ++End;
            const std::u32string Nfc = Composed(Written.data() + I, Written.data() + End);
            const char32_t C = Nfc.size() == 1 ? Nfc.front() : Written[I];
            if (const std::string Cause = Refusal(C); !Cause.empty()) throw ETextProblem(Cause, L, I, CharacterUtf8(C), C);
            if (Nfc.size() > 1)
                throw ETextProblem(MarkRefusal(Written[I + 1]), L, I + 1, CharacterUtf8(Written[I + 1]), Written[I + 1]);
            const std::size_t Left = I;
            I = End;
            if (C <= U' ') {
                Text += char(C);
                continue;
            }
            const TCellKey Key{C, Drawn.Top, Drawn.Bottom};
            auto Found = CellOf.find(Key);
            if (Found == CellOf.end()) {
                ++Distinct;
                if (Alphabet.Cells.size() == std::size_t(GlyphCells)) {
                    if (!FirstOutside) FirstOutside.emplace("", L, Left, CharacterUtf8(C), C);
                    CellOf.emplace(Key, GlyphCells);
                    continue;
                }
                Found = CellOf.emplace(Key, Alphabet.Cells.size()).first;
                Alphabet.Cells.push_back({C, Drawn});
                Alphabet.FirstUses.push_back({L, Left});
            }
            Text += char(33 + Found->second);
        }
        Line.Text = std::move(Text);
    }
    if (FirstOutside)
        throw ETextProblem("the scene uses " + std::to_string(Distinct) + " distinct characters" +
                               (LineColours ? " (a character counts once in each colour it is drawn in)" : "") +
                               ", more than the " + std::to_string(GlyphCells) + " cells of a glyph strip; " +
                               CharacterName(FirstOutside->Character, FirstOutside->CodePoint) +
                               " is the first that does not fit",
                           FirstOutside->Line, FirstOutside->Index, FirstOutside->Character,
                           FirstOutside->CodePoint);
    return Alphabet;
}

std::string RenderTypeface(TSceneTypeface& Typeface, const std::string& File) {
    std::optional<TFontFace> Face;
    try {
        Face.emplace(Typeface.Family.empty() ? TFontFace::FromFile(File) : TFontFace::FromFamily(Typeface.Family));
    } catch (const EFontError& Error) {
        throw ETypefaceProblem(Error.what(), ETypefaceProblem::Font);
    }
    const std::string FontName =
        Typeface.Family.empty() ? "the font file \"" + File + "\"" : "the font \"" + Face->Name() + "\"";
    std::vector<char32_t> Characters{U' '};
    for (std::size_t K = 0; K < Typeface.Cells.size(); ++K) {
        const char32_t C = Typeface.Cells[K].Character;
        if (!Face->HasGlyph(C))
            throw ETypefaceProblem(FontName + " has no glyph for the character " + CharacterName(CharacterUtf8(C), C),
                                   ETypefaceProblem::Cell, K);
        Characters.push_back(C);
    }
    TStripLayout Layout;
    try {
        Layout = FontLayout(*Face, Typeface.Size, Characters);
    } catch (const EFontError& Error) {
        throw ETypefaceProblem(Error.what(), ETypefaceProblem::Size);
    }
    std::vector<TStripCell> Cells = Typeface.Cells;
    Cells.resize(GlyphCells, TStripCell{0, Typeface.Colours});
    if (const std::string Problem = StripSizeProblem(Layout, Cells.size()); !Problem.empty())
        throw ETypefaceProblem("at size " + std::to_string(Typeface.Size) + " " + Problem, ETypefaceProblem::Size);
    Typeface.Strip = std::make_shared<const TPixelImage>(RenderStrip(*Face, Layout, Cells));
    return Face->File();
}
