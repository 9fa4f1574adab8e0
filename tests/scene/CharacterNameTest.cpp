// How messages name a character: its own picture in quotes and its code point, ASCII as any other; a
// control character, which has no picture and would break the message's line, by its code point alone.
#include "scene/Alphabet.h" // CharacterName, CharacterUtf8

#include <gtest/gtest.h> // the test framework

#include <string> // the names

namespace {

struct TNameCase {
    const char* Name;
    char32_t CodePoint;
    const char* Named;
};

std::ostream& operator<<(std::ostream& Out, const TNameCase& Case) { return Out << Case.Name; }

const TNameCase NameCases[] = {
    {"AsciiLetter", U'A', "\"A\" (U+0041)"},
    {"AsciiSpace", U' ', "\" \" (U+0020)"},
    {"AsciiTilde", U'~', "\"~\" (U+007E)"},
    {"Tab", U'\t', "U+0009"},
    {"Delete", 0x7F, "U+007F"},
    {"C1Control", 0x85, "U+0085"},
    {"NoBreakSpace", 0xA0, "\"\u00A0\" (U+00A0)"},
    {"Cyrillic", U'Ж', "\"Ж\" (U+0416)"},
    {"Kanji", U'日', "\"日\" (U+65E5)"},
};

class CharacterNames : public testing::TestWithParam<TNameCase> {};

TEST_P(CharacterNames, AreThePictureAndTheCodePointOrTheCodePointOfAControl) {
    const TNameCase& Case = GetParam();
    EXPECT_EQ(CharacterName(CharacterUtf8(Case.CodePoint), Case.CodePoint), Case.Named);
}

INSTANTIATE_TEST_SUITE_P(Characters, CharacterNames, testing::ValuesIn(NameCases),
                         [](const testing::TestParamInfo<TNameCase>& Info) {
                             return std::string(Info.param.Name);
                         });

} // namespace
