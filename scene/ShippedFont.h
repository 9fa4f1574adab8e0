// Where the shipped glyph strip is found for a scene that names no font: the same places for the programs
// and the library, relative to where each is installed, so that an install under any prefix finds it.
#pragma once

#include <string>      // paths and messages
#include <string_view> // a scene's text

// The name of the shipped glyph strip, and of the font a scene that names none is drawn from.
inline constexpr const char* ShippedFontName = "Font.bmp";

// The installed data folder as seen from the file Own (the running program, or the library's shared
// object): its folder joined with DataFromOwn, the data folder's path relative to it as the build
// installs them, made absolute and without "..".
std::string InstalledDataDir(const std::string& Own, const std::string& DataFromOwn);

// The running program's own file, as the system names it.
std::string OwnProgramFile();

// Font.bmp in the working folder, as the window reads it, else the one in DataDir. Throws ESceneError
// naming both places: "WHO: error: no Font.bmp in the working folder, nor DATADIR/Font.bmp; HINT", WHO
// being the name the reader's messages of no file start with (see TMessageSource).
std::string FindShippedFont(const std::string& DataDir, const std::string& Hint);

// What the window draws a scene that names no font with: Font.bmp in the working folder when it is there,
// else the one in DataDir when that is there, else "Font.bmp", whose absence the window reports when it
// loads the font.
std::string ShippedFontOr(const std::string& DataDir);

// Whether the scene Text, read as if from the file FileName, names no font of its own. A scene that cannot
// be read counts as naming one: reading it again says why.
bool NamesNoFont(const std::string& FileName, std::string_view Text);
