// UTF-8 to Windows-1251 and back through glibc's iconv.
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

// Converts InSize bytes from In into Out through iconv, from code page From to code page To; false when
// In holds a character that To lacks, with In and Out left where the conversion stopped.
bool Convert(const char* To, const char* From, char*& In, std::size_t InSize, char*& Out,
             std::size_t OutSize) {
    iconv_t Handle = iconv_open(To, From);
    if (Handle == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string(From) + " to " + To + " is not available");
    const std::unique_ptr<void, int (*)(iconv_t)> Closer(Handle, iconv_close);
    return iconv(Handle, &In, &InSize, &Out, &OutSize) != static_cast<size_t>(-1);
}

} // namespace

ECp1251Error::ECp1251Error(std::string TheCharacter, char32_t TheCodePoint, std::size_t TheIndex)
    : std::runtime_error(Describe(TheCodePoint) + " has no Windows-1251 code"),
      Character(std::move(TheCharacter)), CodePoint(TheCodePoint), Index(TheIndex) {}

std::string ToCp1251(const std::string& Utf8) {
    // An empty text would hand iconv a null output buffer, which glibc asserts against.
    if (Utf8.empty()) return {};
    // Every UTF-8 character takes at least one byte and becomes exactly one.
    std::string In = Utf8;
    std::vector<char> Out(In.size());
    char* InPtr = In.data();
    char* OutPtr = Out.data();
    if (!Convert("WINDOWS-1251", "UTF-8", InPtr, In.size(), OutPtr, Out.size())) {
        // iconv stops at the character it cannot take; the bytes written so far are one per character.
        const auto At = static_cast<std::size_t>(InPtr - In.data());
        auto [Character, CodePoint] = CharacterAt(In, At);
        throw ECp1251Error(std::move(Character), CodePoint, static_cast<std::size_t>(OutPtr - Out.data()));
    }
    return std::string(Out.data(), OutPtr);
}

std::string FromCp1251(const std::string& Cp1251) {
    if (Cp1251.empty()) return {};
    // The code page's widest characters (the euro sign, the trade mark sign) take three bytes in UTF-8.
    std::string In = Cp1251;
    std::vector<char> Out(3 * In.size());
    char* InPtr = In.data();
    char* OutPtr = Out.data();
    if (!Convert("UTF-8", "WINDOWS-1251", InPtr, In.size(), OutPtr, Out.size()))
        throw std::runtime_error("a text holds a byte that Windows-1251 leaves unassigned");
    return std::string(Out.data(), OutPtr);
}
