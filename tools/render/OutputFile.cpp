// The output file, the choice of format by the output's name, and the samples handed to the writers.
#include "OutputFile.h"

#include <unistd.h> // write

#include <algorithm> // std::equal of a name's end, std::min of a GIF's pictures a second
#include <cctype>    // std::tolower: the extension in any case
#include <cerrno>    // the system's reason for a failed write
#include <cstdlib>   // std::malloc of the probe for memory
#include <cstring>   // std::strerror

namespace {

// What the file gathers before it hands it to the system in one write.
constexpr std::size_t BufferSize = 64 * 1024;

} // namespace

TOutputFile::TOutputFile(const std::string& FileName) : FName(FileName), FFile(FileName) {
    FBuffer.reserve(BufferSize);
}

void TOutputFile::Write(const void* Bytes, std::size_t Size) {
    const auto* From = static_cast<const char*>(Bytes);
    if (FBuffer.size() + Size > BufferSize) Flush();
    if (Size >= BufferSize) return WriteThrough(From, Size);
    FBuffer.insert(FBuffer.end(), From, From + Size);
}

void TOutputFile::Commit() {
    Flush();
    FFile.Commit();
}

void TOutputFile::Flush() {
    WriteThrough(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
}

void TOutputFile::WriteThrough(const char* Bytes, std::size_t Size) {
    while (Size > 0) {
        const ssize_t Written = write(FFile.Descriptor(), Bytes, Size);
        if (Written < 0 && errno == EINTR) continue;
        // A write that the disk cuts short returns what it wrote without a reason; one that writes nothing
        // and gives none leaves the disk's own reason to say.
        if (Written <= 0) Fail(Written < 0 ? errno : ENOSPC);
        Bytes += Written;
        Size -= static_cast<std::size_t>(Written);
    }
}

void TOutputFile::Fail(int Error) const {
    throw EOutputError(FName + ": error: cannot write: " + std::strerror(Error));
}

bool MemoryShort(std::size_t Bytes) {
    // Asked for and given back untouched: under a limit on the address space (ulimit -v), which is where
    // the libraries' allocations fail, the request itself fails.
    void* Probe = std::malloc(Bytes);
    std::free(Probe);
    return Probe == nullptr;
}

std::size_t EncoderMemory(int32_t Width, int32_t Height) {
    // libx264 and libvpx keep a dozen or so pictures of their own, in several planes, while they start.
    constexpr std::size_t Pictures = 8;
    return Pictures * static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height) * sizeof(uint32_t);
}

namespace {

bool EndsWith(const std::string& Name, const std::string& End) {
    return Name.size() >= End.size() &&
           std::equal(End.rbegin(), End.rend(), Name.rbegin(),
                      [](char A, char B) { return A == std::tolower(static_cast<unsigned char>(B)); });
}

} // namespace

const char* const FormatsInWords = "an animated WebP (NAME.webp), a GIF (NAME.gif), a video (NAME.mp4, "
                                   "NAME.webm or NAME.mov) or a folder of PNG frames (NAME/)";

std::optional<TFormat> FormatOf(const std::string& Output) {
    if (EndsWith(Output, "/")) return TFormat::PngFolder;
    if (EndsWith(Output, ".webp") && Output.size() > 5) return TFormat::WebP;
    if (EndsWith(Output, ".gif") && Output.size() > 4) return TFormat::Gif;
    if (EndsWith(Output, ".mp4") && Output.size() > 4) return TFormat::Mp4;
    if (EndsWith(Output, ".webm") && Output.size() > 5) return TFormat::WebM;
    if (EndsWith(Output, ".mov") && Output.size() > 4) return TFormat::Mov;
    return std::nullopt;
}

void TFrameWriter::Add(int64_t Frame, const TDirectDrawSurface& Back, std::span<const TRect> Changed) {
    FChanged.insert(FChanged.end(), Changed.begin(), Changed.end());
    if (FNext > FClock.Samples() || FClock.SampleFrame(FNext) != Frame) return;
    AddSample(FNext++, Back, FChanged);
    FChanged.clear();
}

std::unique_ptr<TFrameWriter> MakeWriter(TFormat Format, const std::string& Output, const TShowTiming& Show,
                                         const TVideoOptions& Video) {
    const double Fps = Show.Fps > 0 ? Show.Fps : Show.Rate;
    switch (Format) {
    case TFormat::WebP:
        return MakeWebPWriter(Output, Timing::TSampleClock(Show.Rate, Show.Frames, Fps, 1000), Show.Width,
                              Show.Height);
    case TFormat::Gif:
        return MakeGifWriter(Output,
                             Timing::TSampleClock(Show.Rate, Show.Frames, std::min(Fps, Timing::GifMaxFps),
                                                  Timing::GifUnits, Timing::GifMinDelay),
                             Show.Width, Show.Height, Show.Transparent, Show.Background);
    case TFormat::Mp4:
        return MakeMp4Writer(Output, Timing::TSampleClock(Show.Rate, Show.Frames, Fps, 1000),
                             std::min(Fps, Show.Rate), Show, Video);
    case TFormat::WebM:
        return MakeWebMWriter(Output, Timing::TSampleClock(Show.Rate, Show.Frames, Fps, 1000),
                              std::min(Fps, Show.Rate), Show, Video);
    case TFormat::Mov:
        return MakeMovWriter(Output, Timing::TSampleClock(Show.Rate, Show.Frames, Fps, 1000),
                             std::min(Fps, Show.Rate), Show, Video);
    case TFormat::PngFolder:
        break;
    }
    return MakePngWriter(Output, Timing::TSampleClock(Show.Rate, Show.Frames, Fps, 1000), Show.Width,
                         Show.Height, Show.Transparent);
}
