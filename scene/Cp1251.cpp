// UTF-8 to Windows-1251 and back through the C library's iconv.
#include "Cp1251.h"

#include <iconv.h> // the converter

#include <cstdio> // std::snprintf of the code point in the message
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

// A converter from code page From to code page To, closed with the object.
class TConverter {
public:
    TConverter(const char* To, const char* From) : FHandle(iconv_open(To, From)) {
        if (FHandle == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string(From) + " to " + To + " is not available");
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;
    ~TConverter() { iconv_close(FHandle); }

    // Converts InSize bytes from In into Out; false when In holds a character that To lacks, with In and
    // Out left where the conversion stopped. A conversion that is not exact fails too: glibc stops at
    // such a character, but other C libraries (the web build's) put a '*' in its place and count it.
    bool Convert(char*& In, std::size_t InSize, char*& Out, std::size_t OutSize) const {
        return iconv(FHandle, &In, &InSize, &Out, &OutSize) == 0;
    }

private:
    iconv_t FHandle;
};

} // namespace

ECp1251Error::ECp1251Error(std::string TheCharacter, char32_t TheCodePoint, std::size_t TheIndex)
    : std::runtime_error(Describe(TheCodePoint) + " has no Windows-1251 code"),
      Character(std::move(TheCharacter)), CodePoint(TheCodePoint), Index(TheIndex) {}

std::string ToCp1251(const std::string& Utf8) {
    const TConverter Converter("WINDOWS-1251", "UTF-8");
    // One character at a time, so that the first one without a code is the one named, whichever way the
    // C library reports it. Every character becomes exactly one byte.
    std::string Cp1251;
    for (std::size_t At = 0; At < Utf8.size();) {
        auto [Character, CodePoint] = CharacterAt(Utf8, At);
        char Byte = 0;
        char* In = Character.data();
        char* Out = &Byte;
        if (!Converter.Convert(In, Character.size(), Out, 1) || Out != &Byte + 1)
            throw ECp1251Error(std::move(Character), CodePoint, Cp1251.size());
        Cp1251 += Byte;
        At += Character.size();
    }
    return Cp1251;
}

std::string FromCp1251(const std::string& Cp1251) {
    if (Cp1251.empty()) return {};
    // The code page's widest characters (the euro sign, the trade mark sign) take three bytes in UTF-8.
    std::string In = Cp1251;
    std::vector<char> Out(3 * In.size());
    char* InPtr = In.data();
    char* OutPtr = Out.data();
    if (!TConverter("UTF-8", "WINDOWS-1251").Convert(InPtr, In.size(), OutPtr, Out.size()))
        throw std::runtime_error("a text holds a byte that Windows-1251 leaves unassigned");
    return std::string(Out.data(), OutPtr);
}
