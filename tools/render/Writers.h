// The files a show is written to: an animated WebP, a GIF, or a folder of numbered PNG frames, each
// written under a temporary name and given its own only once it is whole.
#pragma once

#include "Timing.h" // which frames become the file's pictures, and their times

#include "platform/surfaces/Surfaces.h" // the frames, and where they changed

#include <cstddef>   // byte counts
#include <cstdint>   // frame numbers
#include <memory>    // the writer made for a format
#include <optional>  // a name that names no format
#include <span>      // where a sample changed
#include <stdexcept> // EOutputError derives from std::runtime_error
#include <string>    // file names
#include <vector>    // where the frames since the last sample changed

// The output cannot be written; what() is the whole message, "OUT: error: cause".
class EOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes a show's frames in order, 1 to the number its clock was made for, and writes those that its
// clock takes as samples.
class TFrameWriter {
public:
    // Frames of Width × Height pixels, the scene's canvas.
    TFrameWriter(const Timing::TSampleClock& Clock, int32_t Width, int32_t Height)
        : FClock(Clock), FWidth(Width), FHeight(Height) {}
    virtual ~TFrameWriter() = default;
    TFrameWriter(const TFrameWriter&) = delete;
    TFrameWriter& operator=(const TFrameWriter&) = delete;

    // Changed holds every pixel of Back that differs from the frame before, and may hold more.
    void Add(int64_t Frame, const TDirectDrawSurface& Back, std::span<const TRect> Changed);
    // Gives the file its name once every frame is in. A writer dropped before that leaves nothing.
    virtual void Finish() = 0;
    // The pictures written so far.
    int64_t Written() const { return FNext - 1; }

protected:
    const Timing::TSampleClock& Clock() const { return FClock; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    // Sample K (from 1) is Back; Changed holds every pixel that differs from the sample before.
    virtual void AddSample(int64_t K, const TDirectDrawSurface& Back, std::span<const TRect> Changed) = 0;

private:
    Timing::TSampleClock FClock;
    int32_t FWidth, FHeight;
    int64_t FNext = 1;           // the next sample
    std::vector<TRect> FChanged; // where the frames since the last sample were written
};

// Whether Bytes more memory cannot be had now. An encoder that fails without naming its cause (libx264's
// "Generic error in an external library", libvpx's "Invalid argument") has almost always failed for want
// of memory when this holds: its message then says so.
bool MemoryShort(std::size_t Bytes);
// What an encoder of Width × Height pictures is told to lack when memory is short: about this many
// pictures' worth is what the video encoders keep in flight.
std::size_t EncoderMemory(int32_t Width, int32_t Height);

enum class TFormat { WebP, Gif, PngFolder, Mp4, WebM, Mov };

// By the name's end: ".webp", ".gif", ".mp4", ".webm", ".mov" (in any case), or "/" for a folder of PNG
// frames.
std::optional<TFormat> FormatOf(const std::string& Output);
// The formats in words, for a message about a name that names none.
extern const char* const FormatsInWords;

// How a show of Frames frames at Rate is written: every frame, or Fps pictures a second when Fps is
// lower than Rate (0: every frame), each of Width × Height pixels. A GIF has at most Timing::GifMaxFps.
// Background is the colour the frames are cleared to (0x00RRGGBB); with Transparent the frames are a
// transparent show's (see Argb) and the file keeps what it can of their alpha.
struct TShowTiming {
    double Rate;
    int64_t Frames;
    double Fps;
    int32_t Width, Height;
    uint32_t Background = 0;
    bool Transparent = false;
};

class TFootage;
class TSoundtrack;

// What a video (MP4, WebM, MOV) may have beyond the show's pictures.
struct TVideoOptions {
    int Quality = -1;              // the encoder's quality number (QualityOf); -1: its default
    int32_t Width = 0, Height = 0; // the pictures' size; 0: the canvas's, or the footage's
    TSoundtrack* Sound = nullptr;  // the sound muxed in, or null for none; not owned
    TFootage* Footage = nullptr;   // the video the show is laid over, or null; not owned
};

// What --quality means for a video format: its range, its default, and in words what the number is.
struct TQuality {
    int Low, High, Default;
    const char* Meaning;
};
// Null for a format that takes no quality (WebP, GIF, PNG frames are lossless or palette-bound).
const TQuality* QualityOf(TFormat Format);

// The pixels the writers take are the surface's, 0x00RRGGBB, opaque. A transparent show's frames carry
// in the top byte how little of each pixel shows (0: all of it, 255: none), over its colour unmixed with
// any background: Argb turns either into 0xAARRGGBB.
inline uint32_t Argb(uint32_t Pixel) { return Pixel ^ 0xFF000000u; }
// Pixel over Ground (0x00RRGGBB), opaque: what a viewer shows it as on that colour.
inline uint32_t Over(uint32_t Pixel, uint32_t Ground) {
    const uint32_t Clear = Pixel >> 24;
    if (Clear == 0) return Pixel;
    uint32_t Mixed = 0;
    for (const int Shift : {0, 8, 16}) {
        const uint32_t C = (Pixel >> Shift) & 0xFF, G = (Ground >> Shift) & 0xFF;
        Mixed |= ((C * (255 - Clear) + G * Clear + 127) / 255) << Shift;
    }
    return Mixed;
}

// A writer of Format, which starts on its temporary file at once: an output that cannot be written fails
// here, before the show is played for it. Throws EOutputError.
std::unique_ptr<TFrameWriter> MakeWriter(TFormat Format, const std::string& Output, const TShowTiming& Show,
                                         const TVideoOptions& Video = {});
// The writers behind it, one for each format, with their clocks.
std::unique_ptr<TFrameWriter> MakeWebPWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                             int32_t Width, int32_t Height);
// A transparent GIF keeps the pixels that show nothing transparent and puts the rest over Background;
// the PNG frames keep the alpha.
std::unique_ptr<TFrameWriter> MakeGifWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            int32_t Width, int32_t Height, bool Transparent = false,
                                            uint32_t Background = 0);
std::unique_ptr<TFrameWriter> MakePngWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            int32_t Width, int32_t Height, bool Transparent = false);
// The video writers take every sample as one picture of a constant Fps. An odd side gets one more row or
// column of Background; a transparent WebM or MOV keeps the alpha, a transparent MP4 is put over
// Background. Over footage, the show's transparent frames are laid over the footage's pictures.
std::unique_ptr<TFrameWriter> MakeMp4Writer(const std::string& Output, const Timing::TSampleClock& Clock,
                                            double Fps, const TShowTiming& Show,
                                            const TVideoOptions& Video = {});
std::unique_ptr<TFrameWriter> MakeWebMWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                             double Fps, const TShowTiming& Show,
                                             const TVideoOptions& Video = {});
// ProRes 4444 with alpha for a transparent show, ProRes 422 HQ otherwise.
std::unique_ptr<TFrameWriter> MakeMovWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            double Fps, const TShowTiming& Show,
                                            const TVideoOptions& Video = {});
