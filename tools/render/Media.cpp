// Opening a sound or video file's stream with its decoder.
#include "Media.h"

#include <cerrno> // a file that is not there

namespace Media {

std::string ErrorText(int Error) {
    char Text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(Error, Text, sizeof Text);
    return Text;
}

TOpenStream OpenStream(const std::string& Name, AVMediaType Type, int Threads) {
    const auto Fail = [&](const std::string& Cause) { throw EInputError(Name + ": error: " + Cause); };
    // The libraries' notes would break the progress line; their errors come back as codes.
    av_log_set_level(AV_LOG_QUIET);
    TOpenStream Open;
    AVFormatContext* Opened = nullptr;
    const int Result = avformat_open_input(&Opened, Name.c_str(), nullptr, nullptr);
    if (Result == AVERROR(ENOENT) || Result == AVERROR(EACCES) || Result == AVERROR(EISDIR))
        Fail("cannot read: " + ErrorText(Result));
    if (Result < 0) Fail("not a sound or video file FFmpeg can read (" + ErrorText(Result) + ")");
    Open.File.reset(Opened);
    if (avformat_find_stream_info(Opened, nullptr) < 0) Fail("not a sound or video file FFmpeg can read");
    const AVCodec* Codec = nullptr;
    const int Index = av_find_best_stream(Opened, Type, -1, -1, &Codec, 0);
    const char* Kind = Type == AVMEDIA_TYPE_VIDEO ? "video" : "sound";
    if (Index == AVERROR_STREAM_NOT_FOUND) Fail(std::string("has no ") + Kind + " stream");
    if (Index < 0 || !Codec) Fail(std::string("FFmpeg's libraries have no decoder for its ") + Kind);
    Open.Stream = Opened->streams[Index];
    // Only the stream used is read: the demuxer drops the others' packets unread.
    for (unsigned I = 0; I < Opened->nb_streams; ++I)
        if (int(I) != Index) Opened->streams[I]->discard = AVDISCARD_ALL;
    Open.Decoder.reset(avcodec_alloc_context3(Codec));
    if (!Open.Decoder) throw std::bad_alloc();
    if (avcodec_parameters_to_context(Open.Decoder.get(), Open.Stream->codecpar) < 0)
        Fail(std::string("cannot decode its ") + Kind);
    Open.Decoder->thread_count = Threads;
    Open.Decoder->pkt_timebase = Open.Stream->time_base;
    const int Opened2 = avcodec_open2(Open.Decoder.get(), Codec, nullptr);
    if (Opened2 < 0) Fail(std::string("cannot decode its ") + Kind + ": " + ErrorText(Opened2));
    return Open;
}

} // namespace Media
