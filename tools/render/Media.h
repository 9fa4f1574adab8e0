// What the video writer, the footage and the soundtrack share of FFmpeg's libraries: owners of their
// objects, their error texts, and the error of an input file that is not what it was given as.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>   // codecs, packets and frames
#include <libavformat/avformat.h> // files read and written
}

#include <memory>    // owners of FFmpeg's objects
#include <stdexcept> // EInputError derives from std::runtime_error
#include <string>    // messages

namespace Media {

template <class T, void (*Free)(T**)> struct TFreeRef {
    void operator()(T* Object) const { Free(&Object); }
};
struct TCloseInput {
    void operator()(AVFormatContext* Format) const { avformat_close_input(&Format); }
};
using TCodec = std::unique_ptr<AVCodecContext, TFreeRef<AVCodecContext, avcodec_free_context>>;
using TFrame = std::unique_ptr<AVFrame, TFreeRef<AVFrame, av_frame_free>>;
using TPacket = std::unique_ptr<AVPacket, TFreeRef<AVPacket, av_packet_free>>;
using TInput = std::unique_ptr<AVFormatContext, TCloseInput>;

// FFmpeg's words for an error code.
std::string ErrorText(int Error);

// An input file (--audio, --over, --captions) that cannot be used as given: what() is the whole
// message, "FILE: error: cause". The program ends with status 2, as for a bad scene.
class EInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens File for reading its stream of Type (the best one, as FFmpeg picks it) with a decoder for it, or
// throws EInputError: "not a sound or video file", "has no video stream" and the like. Threads: the
// decoder's (0: as many as the cores the program may run on).
struct TOpenStream {
    TInput File;
    AVStream* Stream = nullptr; // owned by File
    TCodec Decoder;
};
TOpenStream OpenStream(const std::string& Name, AVMediaType Type, int Threads = 0);

// Seconds as a fraction, for times compared without rounding.
inline double Seconds(int64_t Time, AVRational Base) { return double(Time) * av_q2d(Base); }

} // namespace Media
