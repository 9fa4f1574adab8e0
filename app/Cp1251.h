// Converts between the script's UTF-8 texts and the Windows-1251 bytes the engine draws.
#pragma once

#include <string> // UTF-8 and Windows-1251 byte strings

// Throws std::runtime_error when a character has no Windows-1251 code.
std::string ToCp1251(const std::string& Utf8);
// Throws std::runtime_error on a byte the code page leaves unassigned (0x98).
std::string FromCp1251(const std::string& Cp1251);
