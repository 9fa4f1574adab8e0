// Converts between UTF-8 texts and the Windows-1251 bytes the engine draws.
#pragma once

#include <cstddef>   // the place of a character in a text
#include <stdexcept> // ECp1251Error derives from std::runtime_error
#include <string>    // UTF-8 and Windows-1251 byte strings

// A character that Windows-1251 cannot hold, and where it stands, so that a reader can point at it.
class ECp1251Error : public std::runtime_error {
public:
    ECp1251Error(std::string Character, char32_t CodePoint, std::size_t Index);
    std::string Character; // its UTF-8 bytes
    char32_t CodePoint;    // its code point, or the byte itself where the UTF-8 is broken
    std::size_t Index;     // how many characters of the text come before it
};

// One byte per character; throws ECp1251Error for the first character without a Windows-1251 code.
std::string ToCp1251(const std::string& Utf8);
// The text again in UTF-8, for what the window tells assistive technology; throws std::runtime_error on a
// byte that the code page leaves unassigned (0x98).
std::string FromCp1251(const std::string& Cp1251);
