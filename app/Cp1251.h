// Converts the script's UTF-8 texts to the Windows-1251 bytes the engine draws.
#pragma once

#include <string> // UTF-8 in, Windows-1251 out

// Throws std::runtime_error when a character has no Windows-1251 code.
std::string ToCp1251(const std::string& Utf8);
