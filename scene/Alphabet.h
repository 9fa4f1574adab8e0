// A scene's texts turned into the engine's letters: Windows-1251 bytes for a glyph strip, and for a
// TrueType/OpenType font lines set by the typesetter, their pictures in the scene's one atlas.
#pragma once

#include "glyphs/Glyphs.h" // fonts and the colours of letters
#include "scene/Scene.h"   // the lines whose texts are turned into bytes

#include <cstddef>   // places of characters
#include <stdexcept> // ETextProblem derives from std::runtime_error
#include <string>    // texts and messages
#include <vector>    // the lines and the cells

// A character of a text that cannot be drawn, and where it stands: the caller puts the place into words.
class ETextProblem : public std::runtime_error {
public:
    ETextProblem(const std::string& Cause, std::size_t Line, std::size_t Index, std::string Character,
                 char32_t CodePoint)
        : std::runtime_error(Cause), Line(Line), Index(Index), Character(std::move(Character)),
          CodePoint(CodePoint) {}
    std::size_t Line;      // which line of the scene
    std::size_t Index;     // how many characters of its text, as written, come before the character
    std::string Character; // its UTF-8 bytes
    char32_t CodePoint;
};

// A character's UTF-8 bytes.
std::string CharacterUtf8(char32_t CodePoint);

// The character's own picture where it has one, and always its code point: "☺" (U+263A), "A" (U+0041);
// a control character by its code point alone: U+0009.
std::string CharacterName(const std::string& Character, char32_t CodePoint);

// The Windows-1251 bytes of line Line's text Source. Throws ETextProblem for the first character
// Windows-1251 has no code for, saying how a font would show it.
std::string EncodeCp1251(const std::string& Source, std::size_t Line);
// Sets every line's Text to the Windows-1251 bytes of its Source, as above.
void EncodeCp1251(std::vector<TSceneLine>& Lines);

// A font that does not set a scene's lines, and which part of its description is at fault.
class ETypefaceProblem : public std::runtime_error {
public:
    enum TPart { Font, Size };
    ETypefaceProblem(const std::string& Cause, TPart Part, std::string FontName = "")
        : std::runtime_error(Cause), Part(Part), FontName(std::move(FontName)) {}
    TPart Part; // the font cannot be found or read, or its letters at this size do not fit the atlas
    std::string FontName; // the [fonts.NAME] at fault, "" for the scene's [font]
};

// Opens the font of Typeface (its Family, else the file File) and those of Named that lines name, sets
// every line's text in its font, and puts the letters' pictures into Typeface.Atlas and their places into
// each line. Returns the files the fonts were read from, each once: the scene's font first, then those of
// the named fonts, of the fallback families they name (for a family, the file fontconfig found) and of
// the installed fonts found for characters none of those has. Throws
// ETypefaceProblem, and ETextProblem for a character that no installed font can draw. Given the atlas From,
// it grows from it: its pictures stay where they lie.
std::vector<std::string> LayOutLines(TSceneTypeface& Typeface, const std::string& File,
                                     const std::map<std::string, TSceneTypeface>& Named,
                                     std::vector<TSceneLine>& Lines, const TGlyphAtlas* From = nullptr);
