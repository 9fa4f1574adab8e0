// The effect pictures: a line of every effect kind played on the stage, frames of each as PNG files,
// and a contact sheet of them all.
#pragma once

#include <cstdint>    // the seed
#include <filesystem> // the output folder
#include <string>     // the glyph strip's name

// Writes Out/<kind>-<frame>.png for each row of PictureScript and the sheet Out/effects.png, each line
// drawn with the glyph strip FontFile and played from its first frame to its last with the random effects
// seeded afresh with Seed. Throws EOutputError when a file cannot be written, and what the line manager
// throws when the strip does not load.
void WriteContactSheet(const std::string& FontFile, uint32_t Seed, const std::filesystem::path& Out);
