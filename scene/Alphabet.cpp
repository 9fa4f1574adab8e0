// The texts of a scene in letters: Windows-1251 for a glyph strip, lines set in the typesetter for a font.
#include "Alphabet.h"

#include "Cp1251.h"         // texts to Windows-1251, and where a character without a code stands
#include "glyphs/Typeset.h" // lines set from a font, their pictures in an atlas

#include <utf8proc.h> // a character's UTF-8 bytes

#include <cstdio> // std::snprintf of a code point
#include <map>    // the fonts of a scene, opened once each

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
        // The converter knows only the place within its text; the line number is added here.
        throw ETextProblem("the character " + CharacterName(Bad.Character, Bad.CodePoint) +
                               " has no Windows-1251 code; a glyph strip holds Windows-1251 only: to show it, "
                               "give the scene a [font] table with a family that has it",
                           Line, Bad.Index, Bad.Character, Bad.CodePoint);
    }
}

void EncodeCp1251(std::vector<TSceneLine>& Lines) {
    // A throw leaves the lines before the failing one already encoded, and that line and the later
    // ones with their old Text.
    for (std::size_t I = 0; I < Lines.size(); ++I) Lines[I].Text = EncodeCp1251(Lines[I].Source, I);
}

namespace {

// How many characters of Text come before byte Byte.
std::size_t CharactersBefore(const std::string& Text, std::size_t Byte) {
    std::size_t Count = 0;
    for (std::size_t I = 0; I < Byte && I < Text.size(); ++I)
        Count += (static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80;
    return Count;
}

// The engine's letters of a set text: one byte a letter, a blank ' ', and each picture's place.
std::shared_ptr<const TLinePlaces> PlacesOf(const TSetText& Set) {
    auto Places = std::make_shared<TLinePlaces>();
    for (const TSetLetter& Letter : Set.Letters) {
        Places->Text += Letter.Blank ? ' ' : 'a';
        Places->Letters.push_back({Letter.Picture, Letter.Left, Letter.Top});
    }
    return Places;
}

} // namespace

namespace {

// A font of the scene, opened, and how messages name it.
struct TOpened {
    TFontFace Face;
    std::string Name;
};

TOpened Open(const TSceneTypeface& Typeface, const std::string& File, const std::string& FontName) {
    try {
        TFontFace Face =
            Typeface.Family.empty() ? TFontFace::FromFile(File) : TFontFace::FromFamily(Typeface.Family);
        std::string Name =
            Typeface.Family.empty() ? "the font file \"" + File + "\"" : "the font \"" + Face.Name() + "\"";
        return {std::move(Face), std::move(Name)};
    } catch (const EFontError& Error) {
        throw ETypefaceProblem(Error.what(), ETypefaceProblem::Font, FontName);
    }
}

} // namespace

std::vector<std::string> LayOutLines(TSceneTypeface& Typeface, const std::string& File,
                                     const std::map<std::string, TSceneTypeface>& Named,
                                     std::vector<TSceneLine>& Lines, const TGlyphAtlas* From) {
    if (Typeface.Size < MinFontSize || Typeface.Size > MaxFontSize)
        throw ETypefaceProblem("the size is " + std::to_string(Typeface.Size) + "; a font's size is " +
                                   std::to_string(MinFontSize) + " to " + std::to_string(MaxFontSize) +
                                   " pixels",
                               ETypefaceProblem::Size);
    // Each font once, the scene's first; a named font only when a line names it. Then each font's own
    // fallbacks, and the installed fonts for what none of those has.
    std::map<std::string, TOpened> Opened;
    std::map<std::string, std::vector<TFontFace>> Fallbacks;
    const auto OpenWithFallbacks = [&](const std::string& Name, const TSceneTypeface& Font,
                                       const std::string& FontFile) {
        Opened.emplace(Name, Open(Font, FontFile, Name));
        std::vector<TFontFace>& Faces = Fallbacks[Name];
        for (const std::string& Family : Font.Fallback)
            Faces.push_back(Open(TSceneTypeface{Family}, "", Name).Face);
    };
    OpenWithFallbacks("", Typeface, File);
    for (const TSceneLine& Line : Lines)
        if (!Opened.count(Line.FontName)) {
            const TSceneTypeface& Font = Named.at(Line.FontName);
            OpenWithFallbacks(Line.FontName, Font, Font.File);
        }
    TSystemFallback Installed;
    const TFallbackFinder Find = [&Installed](char32_t C) { return Installed.Find(C); };
    auto Atlas = std::make_shared<TGlyphAtlas>(From ? *From : TGlyphAtlas{});
    std::vector<std::shared_ptr<const TLinePlaces>> Places;
    for (std::size_t L = 0; L < Lines.size(); ++L) {
        const TSceneLine& Line = Lines[L];
        const TSceneTypeface& Font = Line.FontName.empty() ? Typeface : Named.at(Line.FontName);
        const TOpened& Face = Opened.at(Line.FontName);
        TTypeStyle Style;
        Style.Size = Font.Size;
        Style.Colours = Line.Colours.value_or(Font.Colours);
        Style.LineHeight = Font.LineHeight;
        Style.Align = Line.Align;
        Style.Wrap = Line.Wrap;
        Style.Outline = Font.Outline;
        Style.OutlineColour = Font.OutlineColour;
        Style.Shadow = Font.Shadow;
        Style.ShadowX = Font.ShadowX;
        Style.ShadowY = Font.ShadowY;
        Style.ShadowColour = Font.ShadowColour;
        Style.ShadowBlur = Font.ShadowBlur;
        std::vector<const TFontFace*> Faces{&Face.Face};
        for (const TFontFace& Fallback : Fallbacks.at(Line.FontName)) Faces.push_back(&Fallback);
        try {
            Places.push_back(PlacesOf(SetText(Line.Source, Faces, Style, *Atlas, Find)));
        } catch (const EMissingGlyph& Missing) {
            const std::string Character = CharacterUtf8(Missing.CodePoint);
            throw ETextProblem("no installed font has a glyph for the character " +
                                   CharacterName(Character, Missing.CodePoint) + ", nor has " + Face.Name,
                               L, CharactersBefore(Line.Source, Missing.Byte), Character, Missing.CodePoint);
        } catch (const EFontError& Error) {
            throw ETypefaceProblem("at size " + std::to_string(Font.Size) + " " + Error.what(),
                                   ETypefaceProblem::Size, Line.FontName);
        }
    }
    Typeface.Atlas = std::make_shared<const TPixelImage>(Atlas->Image());
    Typeface.Pictures = std::move(Atlas);
    for (std::size_t L = 0; L < Lines.size(); ++L) {
        Lines[L].Text = Places[L]->Text;
        Lines[L].Places = std::move(Places[L]);
    }
    std::vector<std::string> Files{Opened.at("").Face.File()};
    const auto Add = [&Files](const TFontFace& Face) {
        if (std::find(Files.begin(), Files.end(), Face.File()) == Files.end()) Files.push_back(Face.File());
    };
    for (const auto& [Name, Font] : Opened) Add(Font.Face);
    for (const auto& [Name, Faces] : Fallbacks)
        for (const TFontFace& Face : Faces) Add(Face);
    for (const std::string& Found : Installed.Files())
        if (std::find(Files.begin(), Files.end(), Found) == Files.end()) Files.push_back(Found);
    return Files;
}
