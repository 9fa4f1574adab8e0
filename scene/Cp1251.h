// Converts UTF-8 texts to the Windows-1251 bytes the engine draws.
#pragma once

#include <cstddef>   // the place of a character in a text
#include <stdexcept> // ECp1251Error derives from std::runtime_error
#include <string>    // UTF-8 in, Windows-1251 out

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
