// The video writers' entry in the program: their module, with FFmpeg's libraries, is loaded the first time
// a video is written, so that every other run starts without them.
#include "VideoModule.h" // the module's entry point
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

// The module's entry point: the one installed beside the program, else the build's own. Loaded once and
// kept for the rest of the run; null, with the loader's reason in Reason, when neither loads.
TMakeVideoWriter* EntryPoint(std::string& Reason) {
    static std::string Failure;
    static TMakeVideoWriter* const Entry = [] {
        for (const std::string& File : {ProgramFolder() + KELVRA_VIDEO_FROM_BIN, std::string(KELVRA_VIDEO_BUILT)}) {
            void* Module = dlopen(File.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!Module) {
                if (Failure.empty()) Failure = dlerror();
                continue;
            }
            if (void* Symbol = dlsym(Module, VideoWriterEntry)) return reinterpret_cast<TMakeVideoWriter*>(Symbol);
            Failure = dlerror();
        }
        return static_cast<TMakeVideoWriter*>(nullptr);
    }();
    Reason = Failure;
    return Entry;
}

std::unique_ptr<TFrameWriter> MakeVideoWriter(TFormat Format, const std::string& Output,
                                              const Timing::TSampleClock& Clock, double Fps,
                                              const TShowTiming& Show) {
    std::string Reason;
    TMakeVideoWriter* Make = EntryPoint(Reason);
    if (!Make)
        throw EOutputError(Output + ": error: cannot write " + (Format == TFormat::Mp4 ? "MP4" : "WebM") +
                           ": the video writers cannot be loaded: " + Reason);
    return Make(Format, Output, Clock, Fps, Show);
}

} // namespace

std::unique_ptr<TFrameWriter> MakeMp4Writer(const std::string& Output, const Timing::TSampleClock& Clock,
                                            double Fps, const TShowTiming& Show) {
    return MakeVideoWriter(TFormat::Mp4, Output, Clock, Fps, Show);
}

std::unique_ptr<TFrameWriter> MakeWebMWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                             double Fps, const TShowTiming& Show) {
    return MakeVideoWriter(TFormat::WebM, Output, Clock, Fps, Show);
}
