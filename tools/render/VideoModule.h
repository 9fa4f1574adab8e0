// What the program and the video module agree on: the module's entry points. The module holds the video
// writers and the footage and sound they read, with FFmpeg's libraries; the program loads it the first
// time it needs one of them, so that every other run starts without those libraries.
#pragma once

#include "Writers.h" // the writers' interface, the formats and the video options

#include <memory> // the writer, the footage and the sound made
#include <string> // file names

// The footage of --over and the sound of --audio, opened in the module (see Footage.h, Soundtrack.h); the
// program reads them through their inline members only. Throw Media::EInputError.
std::shared_ptr<TFootage> OpenFootage(const std::string& File);
std::shared_ptr<TSoundtrack> OpenSoundtrack(const std::string& File);

// The module's entry points, as one table.
struct TVideoModule {
    // The writer of Format (MP4, WebM or MOV), as MakeMp4Writer and the others make it.
    std::unique_ptr<TFrameWriter> (*MakeWriter)(TFormat Format, const std::string& Output,
                                                const Timing::TSampleClock& Clock, double Fps,
                                                const TShowTiming& Show, const TVideoOptions& Video);
    const TQuality* (*QualityOf)(TFormat Format);
    std::shared_ptr<TFootage> (*OpenFootage)(const std::string& File);
    std::shared_ptr<TSoundtrack> (*OpenSoundtrack)(const std::string& File);
};
// The name of the module's function that returns its table.
inline constexpr const char* VideoModuleEntry = "KelvraVideoModule";
using TVideoModuleEntry = const TVideoModule*();
