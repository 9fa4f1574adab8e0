// A scene's texts turned into the engine's one byte per letter: Windows-1251 for a glyph strip, and for a
// TrueType/OpenType font the scene's own alphabet, each distinct character given a cell in order of first
// use.
#pragma once

#include "glyphs/Glyphs.h" // the cells of a strip rendered from a font, and their colours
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

// Where the character of a cell is first used: line and character, as ETextProblem counts them.
struct TFirstUse {
    std::size_t Line = 0, Index = 0;
};

// The cells a scene's texts need with a font, in order of first use, and where each is first used.
struct TAlphabet {
    std::vector<TStripCell> Cells;
    std::vector<TFirstUse> FirstUses;
};

// Normalises every line's Source to NFC and sets its Text: the space stays byte 32, control characters
// keep their byte (they have no cell, as in Windows-1251), and every other character, in its line's
// colours or else in Colours, is byte 33 + its cell. Throws ETextProblem for a right-to-left character, a
// combining mark left after NFC, a joiner or other format character, and for the first character that
// finds no cell among the GlyphCells. Given an alphabet From, its cells are kept where they are and the
// characters new to it take the cells after them.
TAlphabet EncodeAlphabet(std::vector<TSceneLine>& Lines, const TGlyphColours& Colours, TAlphabet From = {});

// A font that does not give a scene's strip, and which part of its description is at fault.
class ETypefaceProblem : public std::runtime_error {
public:
    enum TPart { Font, Cell, Size };
    ETypefaceProblem(const std::string& Cause, TPart Part, std::size_t Cell = 0)
        : std::runtime_error(Cause), Part(Part), CellIndex(Cell) {}
    TPart Part;            // the font cannot be found or read, a cell's character has no glyph, or the
                           // strip at this size is too large
    std::size_t CellIndex; // for a missing glyph: which cell
};

// Opens the font of Typeface (its Family, else the file File), checks that it has a glyph for every
// cell's character and renders the 222 cells into Typeface.Strip: as wide as the widest advance among
// those characters and the space. Returns the file the font was read from.
std::string RenderTypeface(TSceneTypeface& Typeface, const std::string& File);
