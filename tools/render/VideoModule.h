// What the program and the video writers' module agree on: the module's one entry point.
#pragma once

#include "Writers.h" // the writers' interface and the formats

#include <memory> // the writer made
#include <string> // the output's name

// Makes the writer of Format, MP4 or WebM, as MakeMp4Writer and MakeWebMWriter do. Throws EOutputError.
using TMakeVideoWriter = std::unique_ptr<TFrameWriter>(TFormat Format, const std::string& Output,
                                                       const Timing::TSampleClock& Clock, double Fps,
                                                       const TShowTiming& Show);
// Its name in the module.
inline constexpr const char* VideoWriterEntry = "KelvraMakeVideoWriter";
