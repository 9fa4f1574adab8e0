// Footage and sound made in the tests by FFmpeg's own test sources (libavfilter's testsrc2, sine, ...),
// and any sound or video file read back through libavformat: its streams, its pictures in RGB, its
// samples.
#pragma once

extern "C" {
#include <libavformat/avformat.h> // the streams' parameters
}

#include <cstdint>    // pixels and sample counts
#include <filesystem> // the files
#include <functional> // what is done with each picture
#include <string>     // filter descriptions and codec names
#include <vector>     // pixels and samples

// A file to make: a video from a source filter (e.g. "testsrc2=size=320x240:rate=25:duration=2"),
// encoded by VideoEncoder, and a sound from another ("sine=frequency=440:duration=2"), by SoundEncoder;
// either may be left out (""). The container follows the file's name.
struct TMediaRecipe {
    std::string Video, VideoEncoder = "libx264";
    std::string Sound, SoundEncoder = "aac";
};
// Makes the file, or fails the test (ASSERT-style: check HasFatalFailure after it).
void MakeMedia(const std::filesystem::path& Path, const TMediaRecipe& Recipe);

// A stream as libavformat reads it.
struct TStreamInfo {
    AVMediaType Type;
    AVCodecID Codec;
    std::string Profile;             // the codec's profile name, "" when none
    AVPixelFormat Format;            // of the decoded pictures (video)
    int Width, Height;               // video
    AVRational Rate;                 // video: pictures a second
    double Start = 0;                // seconds of the first packet, as the reader presents it
    int64_t Pictures = 0;            // decoded pictures (video)
    double Length = 0;               // video: to the last picture's end; sound: the decoded samples' time
    int SampleRate = 0;              // sound
    std::vector<float> Samples = {}; // sound: the first channel, decoded
};

// Reads every stream of the file through its decoder. With Seen, each decoded picture of the first video
// stream is handed over as 0x00RRGGBB at the stream's size (BT.601 or BT.709 as tagged; untagged by
// height, as players take it), its alpha (0xFF when it has none) in the top byte.
std::vector<TStreamInfo>
ReadMedia(const std::filesystem::path& Path,
          const std::function<void(int64_t Picture, const std::vector<uint32_t>& Pixels)>& Seen = nullptr);

// The root mean square of Samples from From to To seconds at Rate.
double Loudness(const std::vector<float>& Samples, int Rate, double From, double To);
