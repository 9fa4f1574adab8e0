// UTF-8 to Windows-1251 through glibc's iconv.
#include "Cp1251.h"

#include <iconv.h> // the converter

#include <cstdio>  // std::snprintf of the code point in the message
#include <memory>  // closes the converter however the conversion ends
#include <utility> // a character's bytes and code point as a pair
#include <vector>  // the output buffer

namespace {

bool IsContinuation(unsigned char Byte) { return (Byte & 0xC0) == 0x80; }

// The character that starts at Text[At]: its bytes and its code point. A byte that starts no valid
// sequence stands for itself.
std::pair<std::string, char32_t> CharacterAt(const std::string& Text, std::size_t At) {
    const auto Lead = static_cast<unsigned char>(Text[At]);
    const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
    if (Length == 1 || At + Length > Text.size()) return {Text.substr(At, 1), Lead};
    char32_t Code = Lead & (0x7F >> Length);
    for (std::size_t I = 1; I < Length; ++I) {
        const auto Byte = static_cast<unsigned char>(Text[At + I]);
        if (!IsContinuation(Byte)) return {Text.substr(At, 1), Lead};
        Code = (Code << 6) | (Byte & 0x3F);
    }
    return {Text.substr(At, Length), Code};
}

std::string Describe(char32_t CodePoint) {
    char Name[16];
    std::snprintf(Name, sizeof Name, "U+%04X", static_cast<unsigned>(CodePoint));
    return Name;
}

} // namespace

ECp1251Error::ECp1251Error(std::string TheCharacter, char32_t TheCodePoint, std::size_t TheIndex)
    : std::runtime_error(Describe(TheCodePoint) + " has no Windows-1251 code"),
      Character(std::move(TheCharacter)), CodePoint(TheCodePoint), Index(TheIndex) {}

std::string ToCp1251(const std::string& Utf8) {
    iconv_t Handle = iconv_open("WINDOWS-1251", "UTF-8");
    if (Handle == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("Windows-1251 is not available");
    const std::unique_ptr<void, int (*)(iconv_t)> Closer(Handle, iconv_close);

    // Every UTF-8 character takes at least one byte and becomes exactly one.
    std::string In = Utf8;
    std::vector<char> Out(In.size());
    char* InPtr = In.data();
    size_t InLeft = In.size();
    char* OutPtr = Out.data();
    size_t OutLeft = Out.size();
    if (iconv(Handle, &InPtr, &InLeft, &OutPtr, &OutLeft) == static_cast<size_t>(-1)) {
        // iconv stops at the character it cannot take; the bytes written so far are one per character.
        const auto At = static_cast<std::size_t>(InPtr - In.data());
        auto [Character, CodePoint] = CharacterAt(In, At);
        throw ECp1251Error(std::move(Character), CodePoint, static_cast<std::size_t>(OutPtr - Out.data()));
    }
    return std::string(Out.data(), OutPtr);
}
