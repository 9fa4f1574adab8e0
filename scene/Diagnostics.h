// Messages about a place in a scene file, as gcc prints them: "FILE:LINE:COLUMN: error: cause", the
// source line and a caret under the column; and the nearest known word to suggest for a misspelt one.
#pragma once

#include <cstddef>     // offsets into the text
#include <cstdint>     // lines and columns
#include <span>        // the known words to pick a suggestion from
#include <string>      // the file name and the message
#include <string_view> // the text of the file
#include <utility>     // std::move of the file name
#include <vector>      // where the lines start

// A place in the file: line and column count from 1, columns in characters (code points), as toml++
// counts them. Length characters from there are underlined. Line 0 is no place: the whole file.
struct TSourceSpot {
    uint32_t Line = 0;
    uint32_t Column = 0;
    uint32_t Length = 1;
};

// A scene file's name and text, for messages that point into it.
class TSourceText {
public:
    TSourceText(std::string FileName, std::string_view Text) : FFileName(std::move(FileName)), FText(Text) {}
    const std::string& FileName() const { return FFileName; }
    std::string_view Text() const { return FText; }

    // Throws ESceneError: "FILE:LINE:COLUMN: error: Cause", then the line and the caret; "FILE: error:
    // Cause" for no place.
    [[noreturn]] void Fail(TSourceSpot Spot, const std::string& Cause) const;
    // "FILE:LINE:COLUMN: warning: Cause", then the line and the caret.
    std::string Warning(TSourceSpot Spot, const std::string& Cause) const;
    // The byte offset of a place, or the text's size when the place lies beyond it.
    std::size_t Offset(uint32_t Line, uint32_t Column) const;
    // The place of a byte offset.
    TSourceSpot SpotOf(std::size_t Offset) const;

private:
    std::string Excerpt(TSourceSpot Spot) const;
    // "FILE:LINE:COLUMN: Kind: Cause", then the line and the caret; "FILE: Kind: Cause" for no place.
    std::string Message(TSourceSpot Spot, const char* Kind, const std::string& Cause) const;

    // Where each line starts, from the first message on.
    const std::vector<std::size_t>& LineStarts() const;

    std::string FFileName;
    std::string_view FText;
    mutable std::vector<std::size_t> FLineStarts;
};

// The offset just after the character (code point) that starts at Text[At].
std::size_t CharacterEnd(std::string_view Text, std::size_t At);

// Text in double quotes, cut short after 64 characters so that no message grows with the input.
std::string Quoted(std::string_view Text);

// The known word nearest to Word by edit distance (ignoring case), or "" when none is close enough to
// be what was meant. Ties go to the earlier word.
std::string_view Nearest(std::string_view Word, std::span<const std::string_view> Known);
