// Texts set by the typesetter: letters where HarfBuzz itself puts the glyphs, in every script, and rows
// aligned, broken at "\n" and wrapped by the line-breaking rules.
#include "glyphs/Typeset.h"

#include "glyphs/FaceState.h" // the FreeType face HarfBuzz shapes with here too

#include <gtest/gtest.h> // the test framework

#include <hb-ft.h> // HarfBuzz on a FreeType face, as the typesetter's shaper uses it
#include <hb.h>

#include <algorithm> // std::max and std::min of a pixel's channels
#include <cmath>     // std::lround
#include <map>       // HarfBuzz's pen at each cluster
#include <string>    // texts

namespace {

const std::string Noto = "/usr/share/fonts/truetype/noto/";
const std::string DejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Where HarfBuzz puts the first glyph of each cluster of Text, in pixels from the pen's start: the text
// shaped whole, in the direction and script HarfBuzz guesses, at Size as the typesetter sizes its rows,
// unhinted, with the ligatures that join letters left out.
std::map<std::size_t, double> HarfBuzzPens(const std::string& File, const std::string& Text, int32_t Size) {
    const TFontFace Face = TFontFace::FromFile(File);
    const FT_Face FreeType = Face.State().Face;
    FT_Set_Char_Size(FreeType, 0, std::lround(Face.PixelSizeForHeight(Size) * 64), 72, 72);
    hb_font_t* Font = hb_ft_font_create_referenced(FreeType);
    hb_ft_font_set_load_flags(Font, FT_LOAD_NO_HINTING);
    hb_buffer_t* Buffer = hb_buffer_create();
    hb_buffer_add_utf8(Buffer, Text.data(), int(Text.size()), 0, int(Text.size()));
    hb_buffer_guess_segment_properties(Buffer);
    hb_feature_t Features[4];
    const char* Names[] = {"-liga", "-clig", "-dlig", "-hlig"};
    for (int K = 0; K < 4; ++K) hb_feature_from_string(Names[K], -1, &Features[K]);
    hb_shape(Font, Buffer, Features, 4);
    unsigned Count = 0;
    const hb_glyph_info_t* Infos = hb_buffer_get_glyph_infos(Buffer, &Count);
    const hb_glyph_position_t* Positions = hb_buffer_get_glyph_positions(Buffer, &Count);
    std::map<std::size_t, double> Pens;
    hb_position_t Pen = 0;
    for (unsigned K = 0; K < Count; ++K) {
        Pens.emplace(Infos[K].cluster, Pen / 64.0);
        Pen += Positions[K].x_advance;
    }
    hb_buffer_destroy(Buffer);
    hb_font_destroy(Font);
    return Pens;
}

struct TScript {
    const char* Name;
    std::string File;
    std::string Text;
    std::size_t Letters; // grapheme clusters, and glyphs that join them
};

std::ostream& operator<<(std::ostream& Out, const TScript& Case) { return Out << Case.Name; }

// clang-format off
const TScript Scripts[] = {
    // Kerning: "AV" and "To" stand closer than their advances alone would put them.
    {"Latin", DejaVu, "Welcome, AVA To Wa", 18},
    {"Hebrew", Noto + "NotoSansHebrew-Regular.ttf", "שָׁלוֹם עוֹלָם", 9},
    // Joined forms, and lam-alef one glyph and so one letter.
    {"Arabic", Noto + "NotoSansArabic-Regular.ttf", "مرحبا بالعالم لا", 15},
    // Conjuncts (क्ष, त्रि) and reordered vowel signs (ि before its consonant), each syllable one letter;
    // स्ते one letter too, though HarfBuzz gives स् and ते clusters of their own.
    {"Devanagari", Noto + "NotoSansDevanagari-Regular.ttf", "नमस्ते क्षत्रिय", 7},
    {"Bengali", Noto + "NotoSansBengali-Regular.ttf", "রক্ত স্বাগতম", 7},
    {"Malayalam", Noto + "NotoSansMalayalam-Regular.ttf", "സ്നേഹം", 2},
};
// clang-format on

class ScriptSet : public testing::TestWithParam<TScript> {};

TEST_P(ScriptSet, PutsEachLetterWhereHarfBuzzPutsItsFirstGlyph) {
    const TScript& Case = GetParam();
    const TFontFace Face = TFontFace::FromFile(Case.File);
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    TTypeStyle Style;
    Style.Size = 40;
    const TSetText Set = SetText(Case.Text, Faces, Style, Atlas);
    ASSERT_EQ(Set.Letters.size(), Case.Letters);
    const std::map<std::size_t, double> Pens = HarfBuzzPens(Case.File, Case.Text, Style.Size);
    std::size_t Next = 0;
    for (const TSetLetter& Letter : Set.Letters) {
        EXPECT_EQ(Letter.Begin, Next) << "the letters cover the text in reading order";
        Next = Letter.End;
        const auto Pen = Pens.find(Letter.Begin);
        ASSERT_NE(Pen, Pens.end()) << "a letter starts where a cluster of HarfBuzz's starts, at "
                                   << Letter.Begin;
        EXPECT_DOUBLE_EQ(Letter.PenX, Pen->second) << "the letter at byte " << Letter.Begin;
        // Inked letters have pictures at their pen, give or take their bearings.
        if (!Letter.Blank) {
            EXPECT_NEAR(Letter.Left, Letter.PenX, Style.Size);
        }
    }
    EXPECT_EQ(Next, Case.Text.size());
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptSet, testing::ValuesIn(Scripts),
                         [](const testing::TestParamInfo<TScript>& Info) {
                             return std::string(Info.param.Name);
                         });

struct TLettersCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Letters;
};

std::ostream& operator<<(std::ostream& Out, const TLettersCase& Case) { return Out << Case.Name; }

// clang-format off
const TLettersCase LetterCuts[] = {
    // A consonant, a virama and a consonant are one letter, in the scripts whose viramas link consonants.
    {"ConjunctOfTwoClusters", "नमस्ते", {"न", "म", "स्ते"}},
    {"ConjunctOfThree", "स्त्री", {"स्त्री"}},
    {"ConjunctWithZwj", "क्\u200Dष", {"क्\u200Dष"}},
    {"ConjunctWithNukta", "ज\u093C्य", {"ज\u093C्य"}},
    {"TeluguConjunct", "స్త్రీ", {"స్త్రీ"}},
    // A ZWNJ asks for the consonants apart: the rule does not join across it.
    {"ZwnjKeepsTheConsonantsApart", "क्\u200Cष", {"क्\u200C", "ष"}},
    // A virama before a blank or a Latin letter links nothing; Latin letters stay one each.
    {"MixedWithLatin", "ok स्ते ok", {"o", "k", " ", "स्ते", " ", "o", "k"}},
    {"ViramaBeforeLatin", "स्a", {"स्", "a"}},
    {"ViramaBeforeBlank", "स् ते", {"स्", " ", "ते"}},
    // Tamil's pulli is a virama that the rule leaves out: its consonants stay letters of their own.
    {"TamilPulli", "க்க", {"க்", "க"}},
};
// clang-format on

class LetterCut : public testing::TestWithParam<TLettersCase> {};

TEST_P(LetterCut, CutsTheTextIntoGraphemeClusters) {
    const TLettersCase& Case = GetParam();
    std::vector<TFontFace> Fonts;
    for (const std::string& File : {DejaVu, Noto + "NotoSansDevanagari-Regular.ttf",
                                    Noto + "NotoSansTelugu-Regular.ttf", Noto + "NotoSansTamil-Regular.ttf"})
        Fonts.push_back(TFontFace::FromFile(File));
    std::vector<const TFontFace*> Faces;
    for (const TFontFace& Font : Fonts) Faces.push_back(&Font);
    TGlyphAtlas Atlas;
    std::vector<std::string> Letters;
    for (const TSetLetter& Letter : SetText(Case.Text, Faces, {}, Atlas).Letters)
        Letters.push_back(Case.Text.substr(Letter.Begin, Letter.End - Letter.Begin));
    EXPECT_EQ(Letters, Case.Letters);
}

INSTANTIATE_TEST_SUITE_P(Letters, LetterCut, testing::ValuesIn(LetterCuts),
                         [](const testing::TestParamInfo<TLettersCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// Kerning is there: "AV" set together is narrower than "A" and "V" set apart.
TEST(Typeset, KernsAPairOfLetters) {
    const TFontFace Face = TFontFace::FromFile(DejaVu);
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    const TSetText Pair = SetText("AV", Faces, {}, Atlas);
    const TSetText A = SetText("A", Faces, {}, Atlas);
    EXPECT_LT(Pair.Letters[1].PenX, A.Letters[0].Advance - 0.5);
}

// A right-to-left line's letters stand from the right in reading order; a mixed line keeps the Latin word
// left to right inside it.
TEST(Typeset, SetsRightToLeftLettersFromTheRight) {
    const TFontFace Face = TFontFace::FromFile(Noto + "NotoSansHebrew-Regular.ttf");
    const TFontFace Latin = TFontFace::FromFile(DejaVu);
    const TFontFace* const Faces[] = {&Face, &Latin};
    TGlyphAtlas Atlas;
    const TSetText Set = SetText("שלום abc עולם", Faces, {}, Atlas);
    ASSERT_EQ(Set.Letters.size(), 13u);
    for (std::size_t K = 1; K < 4; ++K) EXPECT_LT(Set.Letters[K].PenX, Set.Letters[K - 1].PenX) << K;
    for (std::size_t K = 6; K < 8; ++K) EXPECT_GT(Set.Letters[K].PenX, Set.Letters[K - 1].PenX) << K;
    EXPECT_LT(Set.Letters[9].PenX, Set.Letters[5].PenX) << "the second Hebrew word stands left of the Latin";
}

// The same letter in the same colour at the same place within a pixel is one picture in the atlas, however
// many texts hold it.
TEST(Typeset, PutsAPictureIntoTheAtlasOnce) {
    const TFontFace Face = TFontFace::FromFile(DejaVu);
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    const TSetText Set = SetText("o", Faces, {}, Atlas);
    const TSetText Again = SetText("o", Faces, {}, Atlas);
    EXPECT_EQ(Set.Letters[0].Picture, Again.Letters[0].Picture);
    const TPixelImage Image = Atlas.Image();
    EXPECT_EQ(Image.Width, Set.Letters[0].Picture.Width());
    EXPECT_EQ(Image.Height, Set.Letters[0].Picture.Height());
}

struct TLayoutCase {
    const char* Name;
    std::string Text;
    TAlign Align;
    int32_t Wrap;
    std::vector<std::string> Rows; // each row's letters, as text
};

std::ostream& operator<<(std::ostream& Out, const TLayoutCase& Case) { return Out << Case.Name; }

// clang-format off
const TLayoutCase Layouts[] = {
    {"Left", "Kelvra", TAlign::Left, 0, {"Kelvra"}},
    {"Centre", "Kelvra", TAlign::Centre, 0, {"Kelvra"}},
    {"Right", "Kelvra", TAlign::Right, 0, {"Kelvra"}},
    {"TwoRowsCentred", "Title\nand a subtitle", TAlign::Centre, 0, {"Title\n", "and a subtitle"}},
    // Broken at spaces, the space kept at the end of its row, and a word too long for the width alone.
    {"WrappedAtSpaces", "one two three four five", TAlign::Left, 130, {"one two ", "three four ", "five"}},
    {"WordLongerThanTheWidth", "incomprehensibilities ok", TAlign::Left, 60, {"incomprehensibilities ", "ok"}},
    // Ideographs may break between any two, but not before a closing mark.
    {"WrappedIdeographs", "日本語のテキスト。", TAlign::Left, 100, {"日本語", "のテキ", "スト。"}},
};
// clang-format on

class Layout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(Layout, SetsRowsAlignedToX) {
    const TLayoutCase& Case = GetParam();
    const bool Cjk = static_cast<unsigned char>(Case.Text[0]) >= 0xE0;
    const TFontFace Face =
        TFontFace::FromFile(Cjk ? "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" : DejaVu);
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    TTypeStyle Style;
    Style.Size = 30;
    Style.Align = Case.Align;
    Style.Wrap = Case.Wrap;
    const TSetText Set = SetText(Case.Text, Faces, Style, Atlas);
    ASSERT_EQ(Set.Rows, int32_t(Case.Rows.size()));
    std::vector<std::string> Rows(Case.Rows.size());
    std::vector<double> Left(Rows.size(), 1e9), Right(Rows.size(), -1e9);
    const int32_t Pitch = int32_t(std::lround(1.2 * Style.Size));
    for (const TSetLetter& Letter : Set.Letters) {
        Rows.at(Letter.Row) += Case.Text.substr(Letter.Begin, Letter.End - Letter.Begin);
        EXPECT_DOUBLE_EQ(Letter.Baseline, Set.Letters[0].Baseline + Letter.Row * Pitch);
        if (Letter.Blank) continue;
        Left[Letter.Row] = std::min(Left[Letter.Row], Letter.PenX);
        Right[Letter.Row] = std::max(Right[Letter.Row], Letter.PenX + Letter.Advance);
    }
    EXPECT_EQ(Rows, Case.Rows);
    for (std::size_t R = 0; R < Rows.size(); ++R) {
        // Each row's inked advance stands with its left edge, its centre or its right edge at x.
        const double At = Case.Align == TAlign::Left    ? Left[R]
                          : Case.Align == TAlign::Right ? Right[R]
                                                        : (Left[R] + Right[R]) / 2;
        EXPECT_NEAR(At, 0, 1) << "row " << R;
        if (Case.Wrap > 0 && R + 1 < Rows.size() && Rows[R].find(' ') != Rows[R].rfind(' ')) {
            EXPECT_LE(Right[R] - Left[R], Case.Wrap) << "row " << R;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, Layout, testing::ValuesIn(Layouts),
                         [](const testing::TestParamInfo<TLayoutCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A character no font has is refused at its byte; the fallback asked for it is used when it has one.
TEST(Typeset, RefusesACharacterNoFontHasAndTakesItFromTheFallback) {
    const TFontFace Face = TFontFace::FromFile(DejaVu);
    const TFontFace Cjk = TFontFace::FromFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    try {
        SetText("ok 日本", Faces, {}, Atlas);
        ADD_FAILURE() << "a character without a glyph must be refused";
    } catch (const EMissingGlyph& Missing) {
        EXPECT_EQ(Missing.Byte, 3u);
        EXPECT_EQ(Missing.CodePoint, U'日');
    }
    std::vector<char32_t> Asked;
    const TSetText Set = SetText("ok 日本", Faces, {}, Atlas, [&](char32_t C) {
        Asked.push_back(C);
        return &Cjk;
    });
    EXPECT_EQ(Asked, (std::vector<char32_t>{U'日', U'本'}));
    EXPECT_FALSE(Set.Letters[3].Blank);
}

// A colour emoji from Noto Color Emoji's bitmaps: an emoji and a ZWJ sequence one letter each, drawn in
// colour, scaled from the strike to the rows' size, and advancing the pen by the strike's advance, scaled
// alike.
TEST(Typeset, SetsColourEmojiScaledToTheSize) {
    const TFontFace Face = TFontFace::FromFile(DejaVu);
    const TFontFace Emoji = TFontFace::FromFile(Noto + "NotoColorEmoji.ttf");
    const TFontFace* const Faces[] = {&Face, &Emoji};
    TGlyphAtlas Atlas;
    TTypeStyle Style;
    Style.Size = 40;
    const std::string Text = "a\U0001F389\U0001F469\u200D\U0001F469\u200D\U0001F467b";
    const TSetText Set = SetText(Text, Faces, Style, Atlas);
    ASSERT_EQ(Set.Letters.size(), 4u);

    // The strike's own advance of the glyph, as FreeType loads it, scaled from the strike to the size.
    const FT_Face Strike = Emoji.State().Face;
    FT_Select_Size(Strike, 0);
    const double Scale = Face.PixelSizeForHeight(Style.Size) / Strike->size->metrics.y_ppem;
    ASSERT_EQ(FT_Load_Char(Strike, 0x1F389, FT_LOAD_COLOR), 0);
    const double Advance = Strike->glyph->advance.x / 64.0 * Scale;
    EXPECT_NEAR(Set.Letters[1].Advance, Advance, 0.5);
    EXPECT_NEAR(Set.Letters[2].PenX, Set.Letters[1].PenX + Set.Letters[1].Advance, 1e-9);

    const TPixelImage Image = Atlas.Image();
    const TRect& Party = Set.Letters[1].Picture;
    EXPECT_NEAR(Party.Height(), Face.PixelSizeForHeight(Style.Size), Style.Size / 4) << "scaled to the size";
    int32_t Coloured = 0;
    for (int32_t Y = Party.Top; Y < Party.Bottom; ++Y)
        for (int32_t X = Party.Left; X < Party.Right; ++X) {
            const uint32_t P = Image.Pixels[std::size_t(Y) * Image.Width + X];
            const int R = P >> 16 & 0xFF, G = P >> 8 & 0xFF, B = P & 0xFF;
            Coloured += std::max({R, G, B}) - std::min({R, G, B}) > 80;
        }
    EXPECT_GT(Coloured, 50) << "drawn in its own colours";
}

// A colour glyph of a COLR font is its layers, each in its palette colour, painted in order; a layer in the
// text's own colour (palette index 0xFFFF) takes the line's colour. The small font's "A" is a red square
// under a green one, its "B" a square in the text's colour under a blue one.
TEST(Typeset, DrawsColourLayersInTheirPaletteColours) {
    const TFontFace Face = TFontFace::FromFile(KELVRA_COLOUR_FONT);
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    TTypeStyle Style;
    Style.Size = 40;
    Style.Colours = {0xFFFF00, 0xFFFF00};
    const TSetText Set = SetText("AB", Faces, Style, Atlas);
    ASSERT_EQ(Set.Letters.size(), 2u);
    const TPixelImage Image = Atlas.Image();
    const auto At = [&](const TSetLetter& Letter, double X, double Y) {
        // X and Y across the letter's picture, from 0 to 1.
        const TRect& P = Letter.Picture;
        return Image.Pixels[std::size_t(P.Top + int32_t(Y * P.Height())) * Image.Width + P.Left +
                            int32_t(X * P.Width())];
    };
    EXPECT_EQ(At(Set.Letters[0], 0.5, 0.5), 0xFF00FF00u) << "the inner square, green";
    EXPECT_EQ(At(Set.Letters[0], 0.1, 0.1), 0xFFFF0000u) << "the outer square, red";
    EXPECT_EQ(At(Set.Letters[1], 0.5, 0.5), 0xFF0000FFu) << "the inner square, blue";
    EXPECT_EQ(At(Set.Letters[1], 0.1, 0.1), 0xFFFFFF00u) << "the outer square, in the line's yellow";
    EXPECT_EQ(Set.Letters[1].PenX, Set.Letters[0].Advance) << "placed as the outlines are";
}

// The installed fonts give what the text's font lacks, as a desktop finds them.
TEST(Typeset, FindsAMissingGlyphAmongTheInstalledFonts) {
    const TFontFace Face = TFontFace::FromFile(DejaVu);
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    TSystemFallback Installed;
    const std::string Text = "Tokyo 東京 नमस्ते";
    const TSetText Set = SetText(Text, Faces, {}, Atlas, [&](char32_t C) { return Installed.Find(C); });
    EXPECT_EQ(Set.Letters.size(), 12u) << "with न, म and स्ते";
    for (const TSetLetter& Letter : Set.Letters)
        EXPECT_EQ(Letter.Blank, Text[Letter.Begin] == ' ') << Letter.Begin;
}

// An outline rings each letter in its colour, and a shadow lies under letter and ring, moved by its offset:
// a white "I" with a blue ring and a red shadow, apart, shows all three.
TEST(Typeset, DrawsAnOutlineAndAShadowWithEachLetter) {
    const TFontFace Face = TFontFace::FromFile(DejaVu);
    const TFontFace* const Faces[] = {&Face};
    TGlyphAtlas Atlas;
    TTypeStyle Plain;
    Plain.Size = 60;
    Plain.Colours = {0xFFFFFF, 0xFFFFFF};
    TTypeStyle Styled = Plain;
    Styled.Outline = 3;
    Styled.OutlineColour = 0x0000FF;
    Styled.Shadow = true;
    Styled.ShadowX = 12;
    Styled.ShadowY = 8;
    Styled.ShadowColour = 0xFFFF0000;
    const TSetLetter Bare = SetText("I", Faces, Plain, Atlas).Letters[0];
    const TSetLetter Ringed = SetText("I", Faces, Styled, Atlas).Letters[0];
    const TPixelImage Image = Atlas.Image();
    const auto At = [&](const TSetLetter& Letter, int32_t X, int32_t Y) {
        // X and Y from the line's origin, as the letter stands.
        return Image.Pixels[std::size_t(Letter.Picture.Top + Y - Letter.Top) * Image.Width +
                            Letter.Picture.Left + X - Letter.Left];
    };
    // The stem's middle row: white inside, blue just left of it, red to the right beyond the ring.
    const int32_t Row = Bare.Top + Bare.Picture.Height() / 2;
    const int32_t Middle = Bare.Left + Bare.Picture.Width() / 2;
    EXPECT_EQ(At(Ringed, Middle, Row), 0xFFFFFFFFu);
    EXPECT_EQ(At(Ringed, Bare.Left - 2, Row), 0xFF0000FFu) << "the ring, two pixels out";
    EXPECT_EQ(At(Ringed, Bare.Left + Bare.Picture.Width() + 8, Row + 8), 0xFFFF0000u) << "the shadow";
    EXPECT_GE(Ringed.Picture.Width(), Bare.Picture.Width() + 2 * 3 + 12);
    EXPECT_EQ(Ringed.PenX, Bare.PenX) << "the ring and the shadow move no letter";
}

} // namespace
