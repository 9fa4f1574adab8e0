// GNU-style messages with the source line and a caret, and the suggestion of a known word.
#include "Diagnostics.h"

#include "Scene.h" // ESceneError, which carries the message

#include <algorithm> // std::min, std::max, std::upper_bound of a line's start
#include <cctype>    // std::tolower for the comparison that ignores case
#include <cstdio>    // std::snprintf of escaped bytes
#include <vector>    // the rows of the edit distance, the characters of a line

namespace {

// How much of a long source line a message shows: this many characters, the caret near the middle.
constexpr std::size_t ShownCharacters = 200;
constexpr std::size_t QuotedCharacters = 64;

bool IsContinuation(char Byte) { return (static_cast<unsigned char>(Byte) & 0xC0) == 0x80; }

// The characters of a line, each as its bytes.
std::vector<std::string_view> Characters(std::string_view Line) {
    std::vector<std::string_view> Result;
    for (std::size_t I = 0; I < Line.size();) {
        const std::size_t End = CharacterEnd(Line, I);
        Result.push_back(Line.substr(I, End - I));
        I = End;
    }
    return Result;
}

// Levenshtein distance over bytes, upper and lower case alike.
std::size_t Distance(std::string_view A, std::string_view B) {
    std::vector<std::size_t> Previous(B.size() + 1), Current(B.size() + 1);
    for (std::size_t J = 0; J <= B.size(); ++J) Previous[J] = J;
    for (std::size_t I = 1; I <= A.size(); ++I) {
        Current[0] = I;
        for (std::size_t J = 1; J <= B.size(); ++J) {
            const bool Same = std::tolower(static_cast<unsigned char>(A[I - 1])) ==
                              std::tolower(static_cast<unsigned char>(B[J - 1]));
            Current[J] = std::min({Previous[J] + 1, Current[J - 1] + 1, Previous[J - 1] + (Same ? 0 : 1)});
        }
        std::swap(Previous, Current);
    }
    return Previous[B.size()];
}

} // namespace

std::size_t CharacterEnd(std::string_view Text, std::size_t At) {
    ++At;
    while (At < Text.size() && IsContinuation(Text[At])) ++At;
    return At;
}

// Found once, on the first message: a scene of many lines, each with a warning, would otherwise be walked
// from its start for every one of them.
const std::vector<std::size_t>& TSourceText::LineStarts() const {
    if (FLineStarts.empty()) {
        FLineStarts.push_back(0);
        for (std::size_t I = FText.find('\n'); I != std::string_view::npos; I = FText.find('\n', I + 1))
            FLineStarts.push_back(I + 1);
    }
    return FLineStarts;
}

std::size_t TSourceText::Offset(uint32_t Line, uint32_t Column) const {
    const std::vector<std::size_t>& Starts = LineStarts();
    if (Line > Starts.size()) return FText.size();
    std::size_t At = Starts[Line == 0 ? 0 : Line - 1];
    for (uint32_t C = 1; C < Column && At < FText.size() && FText[At] != '\n'; ++C)
        At = CharacterEnd(FText, At);
    return At;
}

TSourceSpot TSourceText::SpotOf(std::size_t Offset) const {
    const std::vector<std::size_t>& Starts = LineStarts();
    Offset = std::min(Offset, FText.size());
    // The last line that starts at or before Offset.
    const auto Start = std::upper_bound(Starts.begin(), Starts.end(), Offset) - 1;
    TSourceSpot Spot{static_cast<uint32_t>(Start - Starts.begin() + 1), 1, 1};
    for (std::size_t I = *Start; I < Offset; ++I)
        if (!IsContinuation(FText[I])) ++Spot.Column;
    return Spot;
}

// The source line with a gutter, as gcc shows it, and a caret under the spot with tildes under the rest
// of its length. A long line is cut to a window around the caret.
std::string TSourceText::Excerpt(TSourceSpot Spot) const {
    const std::size_t Start = Offset(Spot.Line, 1);
    std::size_t End = std::min(FText.find('\n', Start), FText.size());
    if (End > Start && FText[End - 1] == '\r') --End;
    const std::vector<std::string_view> Line = Characters(FText.substr(Start, End - Start));

    const std::size_t Caret = Spot.Column - 1;
    const std::size_t First = Line.size() > ShownCharacters && Caret > ShownCharacters / 2
                                  ? std::min(Caret - ShownCharacters / 2, Line.size() - ShownCharacters)
                                  : 0;
    const std::size_t Last = std::min(Line.size(), First + ShownCharacters);
    std::string Shown = First > 0 ? "..." : "";
    std::string Under(Shown.size(), ' ');
    for (std::size_t I = First; I < Last; ++I) {
        Shown += Line[I];
        // Tabs stay tabs, so that the caret lands under its character however wide the terminal draws them.
        if (I < Caret) Under += Line[I] == "\t" ? '\t' : ' ';
    }
    if (Last < Line.size()) Shown += "...";
    if (Caret >= Last) Under.append(Caret - Last, ' ');
    Under += '^';
    const std::size_t Underlined = Caret < Last ? std::min<std::size_t>(Spot.Length, Last - Caret) : 1;
    if (Underlined > 1) Under.append(Underlined - 1, '~');

    std::string Number = std::to_string(Spot.Line);
    const std::size_t Width = std::max<std::size_t>(4, Number.size());
    Number.insert(0, Width - Number.size(), ' ');
    return " " + Number + " | " + Shown + "\n " + std::string(Width, ' ') + " | " + Under;
}

std::string TSourceText::Message(TSourceSpot Spot, const char* Kind, const std::string& Cause) const {
    if (Spot.Line == 0) return FFileName + ": " + Kind + ": " + Cause;
    return FFileName + ":" + std::to_string(Spot.Line) + ":" + std::to_string(Spot.Column) + ": " + Kind +
           ": " + Cause + "\n" + Excerpt(Spot);
}

void TSourceText::Fail(TSourceSpot Spot, const std::string& Cause) const {
    throw ESceneError(Message(Spot, "error", Cause));
}

std::string TSourceText::Warning(TSourceSpot Spot, const std::string& Cause) const {
    return Message(Spot, "warning", Cause);
}

std::string Quoted(std::string_view Text) {
    std::string Result = "\"";
    std::size_t Count = 0;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        const auto Byte = static_cast<unsigned char>(Text[I]);
        if (!IsContinuation(Text[I]) && ++Count > QuotedCharacters) return Result + "...\"";
        // A control character would break the message's lines or move the caret.
        if (Byte < 0x20 || Byte == 0x7F) {
            char Escape[8];
            std::snprintf(Escape, sizeof Escape, "\\x%02X", Byte);
            Result += Escape;
        } else {
            Result += Text[I];
        }
    }
    return Result + "\"";
}

std::string_view Nearest(std::string_view Word, std::span<const std::string_view> Known) {
    std::string_view Best;
    std::size_t BestDistance = 0;
    for (std::string_view Candidate : Known) {
        // About one edit in three letters still reads as a slip; a one-letter word has no slips.
        const std::size_t Longer = std::max(Word.size(), Candidate.size());
        const std::size_t Cutoff = Longer <= 1 ? 0 : (Longer + 2) / 3;
        const std::size_t Shorter = std::min(Word.size(), Candidate.size());
        if (Longer - Shorter > Cutoff) continue;
        const std::size_t D = Distance(Word, Candidate);
        if (D <= Cutoff && (Best.empty() || D < BestDistance)) {
            Best = Candidate;
            BestDistance = D;
        }
    }
    return Best;
}
