// The family lookup of a build without fontconfig (the web player): TFontFace::FromFamily and
// InstalledFamilies find a family among the font files given here, not among installed fonts.
#pragma once

#include <string> // family and file names

// Adds File as the font of Family (matched without regard to case; the first given wins).
void GiveFont(std::string Family, std::string File);
// Empties the table.
void ForgetGivenFonts();
