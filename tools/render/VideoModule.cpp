// The video module's entry points in the program: the module, with FFmpeg's libraries, is loaded the first
// time a video is written or read, so that every other run starts without them.
#include "VideoModule.h" // the module's entry points
#include "Writers.h"     // the writers' interface

#include <dlfcn.h>  // dlopen and dlsym of the module
#include <unistd.h> // readlink of the program's own file

#include <climits> // PATH_MAX
#include <string>  // the module's file names and the loader's reason

#ifndef KELVRA_VIDEO_FROM_BIN
#error "KELVRA_VIDEO_FROM_BIN names the installed module as seen from the program's folder"
#endif
#ifndef KELVRA_VIDEO_BUILT
#error "KELVRA_VIDEO_BUILT names the module the build made"
#endif

namespace {

// The folder of the running program, with its closing "/"; empty if it cannot be told.
std::string ProgramFolder() {
    char Path[PATH_MAX];
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof Path - 1);
    if (Length <= 0) return {};
    const std::string Program(Path, static_cast<size_t>(Length));
    return Program.substr(0, Program.rfind('/') + 1);
}

// The module's table: the module installed beside the program, else the build's own. Loaded once and kept
// for the rest of the run. Throws EOutputError, naming Output and the loader's reason, when neither loads.
const TVideoModule& Module(const std::string& Output) {
    static std::string Failure;
    static const TVideoModule* const Table = [] {
        for (const std::string& File :
             {ProgramFolder() + KELVRA_VIDEO_FROM_BIN, std::string(KELVRA_VIDEO_BUILT)}) {
            void* Loaded = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!Loaded) {
                if (Failure.empty()) Failure = dlerror();
                continue;
            }
            if (void* Entry = dlsym(Loaded, VideoModuleEntry))
                return reinterpret_cast<TVideoModuleEntry*>(Entry)();
            Failure = dlerror();
        }
        return static_cast<const TVideoModule*>(nullptr);
    }();
    if (!Table) throw EOutputError(Output + ": error: the video module cannot be loaded: " + Failure);
    return *Table;
}

} // namespace

std::unique_ptr<TFrameWriter> MakeMp4Writer(const std::string& Output, const Timing::TSampleClock& Clock,
                                            double Fps, const TShowTiming& Show, const TVideoOptions& Video) {
    return Module(Output).MakeWriter(TFormat::Mp4, Output, Clock, Fps, Show, Video);
}

std::unique_ptr<TFrameWriter> MakeWebMWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                             double Fps, const TShowTiming& Show,
                                             const TVideoOptions& Video) {
    return Module(Output).MakeWriter(TFormat::WebM, Output, Clock, Fps, Show, Video);
}

std::unique_ptr<TFrameWriter> MakeMovWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            double Fps, const TShowTiming& Show, const TVideoOptions& Video) {
    return Module(Output).MakeWriter(TFormat::Mov, Output, Clock, Fps, Show, Video);
}

// Only the video formats take a quality: the others need no module to say so.
const TQuality* QualityOf(TFormat Format) {
    if (Format != TFormat::Mp4 && Format != TFormat::WebM && Format != TFormat::Mov) return nullptr;
    return Module("kelvra-render").QualityOf(Format);
}

std::shared_ptr<TFootage> OpenFootage(const std::string& File) { return Module(File).OpenFootage(File); }

std::shared_ptr<TSoundtrack> OpenSoundtrack(const std::string& File) {
    return Module(File).OpenSoundtrack(File);
}
