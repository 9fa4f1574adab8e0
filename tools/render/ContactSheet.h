// The effect pictures: a line of every effect kind played on the stage, frames of each as PNG files,
// and a contact sheet of them all.
#pragma once

#include "Stage.h" // the stage the lines play on

#include <cstdint>    // the seed
#include <filesystem> // the output folder

// Writes Out/<kind>-<frame>.png for each row of PictureScript and the sheet Out/effects.png, each line
// played from its first frame to its last with the random effects seeded afresh with Seed. Throws
// EOutputError when a file cannot be written.
void WriteContactSheet(Stage::TStage& Stage, uint32_t Seed, const std::filesystem::path& Out);
