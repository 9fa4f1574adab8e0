// The soundtrack: copied packet for packet, or decoded, resampled and encoded to the pictures' length.
#include "Soundtrack.h"

#include "Writers.h" // EOutputError

extern "C" {
#include <libavutil/audio_fifo.h>     // the samples waiting for a whole encoder frame
#include <libavutil/channel_layout.h> // mono stays mono, the rest becomes stereo
#include <libswresample/swresample.h> // to the encoder's rate and sample format
}

#include <algorithm>   // std::min of sample counts
#include <cmath>       // std::llround of the length in samples
#include <string_view> // the container's name

namespace {

void FreeResample(SwrContext* Resample) { swr_free(&Resample); }
void FreeQueue(AVAudioFifo* Queue) {
    if (Queue) av_audio_fifo_free(Queue);
}

// The sound is written this far ahead of the pictures, so that the muxer always has both to interleave.
constexpr double Ahead = 0.5;

// The sound's length in seconds, as its file tells it: the stream's, else the whole file's.
double LengthOf(const Media::TOpenStream& In) {
    if (In.Stream->duration > 0) return Media::Seconds(In.Stream->duration, In.Stream->time_base);
    if (In.File->duration > 0) return double(In.File->duration) / AV_TIME_BASE;
    return 0;
}

// Whether the container takes the codec as it is. The container's list of codecs has some that its muxer
// refuses when it starts: FLAC in MP4 as experimental, FLAC and Opus in MOV as MP4's only; those are
// encoded as a codec it does not list would be.
bool TakesCopy(const AVOutputFormat* Format, AVCodecID Codec) {
    if (avformat_query_codec(Format, Codec, FF_COMPLIANCE_NORMAL) != 1) return false;
    const std::string_view Name = Format->name;
    if (Name == "mp4") return Codec != AV_CODEC_ID_FLAC;
    if (Name == "mov") return Codec != AV_CODEC_ID_FLAC && Codec != AV_CODEC_ID_OPUS;
    return true;
}

} // namespace

TSoundtrack::TSoundtrack(const std::string& File)
    : FName(File), FIn(Media::OpenStream(File, AVMEDIA_TYPE_AUDIO)), FPacket(av_packet_alloc()),
      FDecoded(av_frame_alloc()), FFrame(av_frame_alloc()), FResample(nullptr, FreeResample),
      FQueue(nullptr, FreeQueue) {
    if (!FPacket || !FDecoded || !FFrame) throw std::bad_alloc();
    FStart = FIn.Stream->start_time == AV_NOPTS_VALUE ? 0 : FIn.Stream->start_time;
}

TSoundtrack::~TSoundtrack() = default;

void TSoundtrack::AddTo(AVFormatContext* Output, const std::string& OutputName, double Length,
                        const char* EncoderName) {
    FOut = Output;
    FOutName = OutputName;
    FLength = Length;
    const AVCodecParameters* In = FIn.Stream->codecpar;
    // A copy cannot be padded with silence: only a sound long enough is copied.
    FCopy = TakesCopy(Output->oformat, In->codec_id) && LengthOf(FIn) >= Length;
    FStream = avformat_new_stream(Output, nullptr);
    if (!FStream) throw std::bad_alloc();
    FShiftPriming = std::string(Output->oformat->name) == "webm";
    if (FCopy) {
        Check(avcodec_parameters_copy(FStream->codecpar, In), "cannot write");
        FStream->codecpar->codec_tag = 0;
        FStream->time_base = FIn.Stream->time_base;
        return;
    }
    const AVCodec* Codec = avcodec_find_encoder_by_name(EncoderName);
    if (!Codec)
        throw EOutputError(OutputName + ": error: FFmpeg's libraries have no " + EncoderName + " encoder");
    FEncoder.reset(avcodec_alloc_context3(Codec));
    if (!FEncoder) throw std::bad_alloc();
    // The input's rate where the encoder takes it, else 48 kHz (Opus takes nothing else).
    int Rate = 48000;
    if (Codec->supported_samplerates)
        for (const int* R = Codec->supported_samplerates; *R; ++R)
            if (*R == FIn.Decoder->sample_rate) Rate = *R;
    FEncoder->sample_rate = Rate;
    FEncoder->time_base = AVRational{1, Rate};
    FEncoder->sample_fmt = Codec->sample_fmts ? Codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    for (const AVSampleFormat* F = Codec->sample_fmts; F && *F != AV_SAMPLE_FMT_NONE; ++F)
        if (*F == AV_SAMPLE_FMT_FLTP || *F == AV_SAMPLE_FMT_FLT) FEncoder->sample_fmt = *F;
    const int Channels = FIn.Decoder->ch_layout.nb_channels == 1 ? 1 : 2;
    av_channel_layout_default(&FEncoder->ch_layout, Channels);
    FEncoder->bit_rate = 96000 * Channels;
    if (Output->oformat->flags & AVFMT_GLOBALHEADER) FEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(FEncoder.get(), Codec, nullptr), "cannot encode the sound");
    Check(avcodec_parameters_from_context(FStream->codecpar, FEncoder.get()), "cannot encode the sound");
    FStream->time_base = FEncoder->time_base;

    SwrContext* Resample = nullptr;
    AVChannelLayout InLayout = FIn.Decoder->ch_layout;
    if (InLayout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&InLayout, InLayout.nb_channels);
    Check(swr_alloc_set_opts2(&Resample, &FEncoder->ch_layout, FEncoder->sample_fmt, Rate, &InLayout,
                              FIn.Decoder->sample_fmt, FIn.Decoder->sample_rate, 0, nullptr),
          "cannot encode the sound");
    FResample.reset(Resample);
    Check(swr_init(Resample), "cannot encode the sound");
    FQueue.reset(av_audio_fifo_alloc(FEncoder->sample_fmt, Channels, Rate));
    if (!FQueue) throw std::bad_alloc();
    FTotal = std::llround(Length * Rate);
}

void TSoundtrack::WriteUntil(double Time) {
    const double Until = std::min(FLength, Time + Ahead);
    if (FCopy) return CopyUntil(Until);
    EncodeUntil(std::min<int64_t>(FTotal, std::llround(Until * FEncoder->sample_rate)));
}

void TSoundtrack::Finish() {
    if (FCopy) return CopyUntil(FLength);
    EncodeUntil(FTotal);
    Encode(nullptr);
}

// Packets as they are, from the first, while they start before the length less half their own: the
// copy ends within half a packet of the pictures (11 ms for AAC at 48 kHz).
void TSoundtrack::CopyUntil(double Time) {
    while (!FCopyDone) {
        const int Read = av_read_frame(FIn.File.get(), FPacket.get());
        if (Read == AVERROR_EOF) return void(FCopyDone = true);
        if (Read < 0) FailInput("cannot read: " + Media::ErrorText(Read));
        if (FPacket->stream_index != FIn.Stream->index || FPacket->pts == AV_NOPTS_VALUE) {
            av_packet_unref(FPacket.get());
            continue;
        }
        const AVRational Base = FIn.Stream->time_base;
        // A copied sound's priming before 0 is kept from the muxer as an encoded one's is (see Encode).
        if (!FCopyStarted && FShiftPriming && FPacket->pts < FStart) FStart = FPacket->pts;
        FCopyStarted = true;
        FPacket->pts -= FStart;
        if (FPacket->dts != AV_NOPTS_VALUE) FPacket->dts -= FStart;
        const double Start = Media::Seconds(FPacket->pts, Base),
                     Half = Media::Seconds(FPacket->duration, Base) / 2;
        if (Start + Half >= FLength) {
            av_packet_unref(FPacket.get());
            return void(FCopyDone = true);
        }
        av_packet_rescale_ts(FPacket.get(), Base, FStream->time_base);
        Write(FPacket.get());
        if (Start >= Time) return;
    }
}

// Decodes one packet's worth into the queue; false once the input has no more.
bool TSoundtrack::Decode() {
    for (;;) {
        const int Received = avcodec_receive_frame(FIn.Decoder.get(), FDecoded.get());
        if (Received == 0) {
            const int Room = int(swr_get_out_samples(FResample.get(), FDecoded->nb_samples));
            uint8_t** Into = nullptr;
            Check(av_samples_alloc_array_and_samples(&Into, nullptr, FEncoder->ch_layout.nb_channels, Room,
                                                     FEncoder->sample_fmt, 0),
                  "cannot encode the sound");
            const int Made =
                swr_convert(FResample.get(), Into, Room, const_cast<const uint8_t**>(FDecoded->extended_data),
                            FDecoded->nb_samples);
            const int Queued =
                Made > 0 ? av_audio_fifo_write(FQueue.get(), reinterpret_cast<void**>(Into), Made) : 0;
            av_freep(&Into[0]);
            av_freep(&Into);
            av_frame_unref(FDecoded.get());
            if (Made < 0 || Queued < Made) throw std::bad_alloc();
            return true;
        }
        if (Received == AVERROR_EOF) return false;
        if (Received != AVERROR(EAGAIN)) FailInput("cannot decode its sound: " + Media::ErrorText(Received));
        const int Read = av_read_frame(FIn.File.get(), FPacket.get());
        if (Read < 0 && Read != AVERROR_EOF) FailInput("cannot read: " + Media::ErrorText(Read));
        if (Read >= 0 && FPacket->stream_index != FIn.Stream->index) {
            av_packet_unref(FPacket.get());
            continue;
        }
        avcodec_send_packet(FIn.Decoder.get(), Read >= 0 ? FPacket.get() : nullptr);
        av_packet_unref(FPacket.get());
    }
}

// Hands the encoder whole frames of its size until Samples are sent: the input's, then silence.
void TSoundtrack::EncodeUntil(int64_t Samples) {
    const int Size = FEncoder->frame_size > 0 ? FEncoder->frame_size : 1024;
    while (FSent < Samples) {
        const int Wanted = int(std::min<int64_t>(Size, FTotal - FSent));
        while (!FInputEnded && av_audio_fifo_size(FQueue.get()) < Wanted)
            if (!Decode()) FInputEnded = true;
        av_frame_unref(FFrame.get());
        FFrame->nb_samples = Wanted;
        FFrame->format = FEncoder->sample_fmt;
        FFrame->sample_rate = FEncoder->sample_rate;
        Check(av_channel_layout_copy(&FFrame->ch_layout, &FEncoder->ch_layout), "cannot encode the sound");
        Check(av_frame_get_buffer(FFrame.get(), 0), "cannot encode the sound");
        const int Got = av_audio_fifo_read(FQueue.get(), reinterpret_cast<void**>(FFrame->data), Wanted);
        // The input has ended: the rest is silence.
        if (Got < Wanted)
            av_samples_set_silence(FFrame->data, std::max(Got, 0), Wanted - std::max(Got, 0),
                                   FEncoder->ch_layout.nb_channels, FEncoder->sample_fmt);
        FFrame->pts = FSent;
        FSent += Wanted;
        Encode(FFrame.get());
    }
}

void TSoundtrack::Encode(AVFrame* Frame) {
    Check(avcodec_send_frame(FEncoder.get(), Frame), "cannot encode the sound");
    for (;;) {
        const int Received = avcodec_receive_packet(FEncoder.get(), FPacket.get());
        if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF) return;
        Check(Received, "cannot encode the sound");
        // The last frame is padded to the encoder's size: its packet lasts only to the length.
        if (FPacket->pts + FPacket->duration > FTotal && FPacket->pts < FTotal)
            FPacket->duration = FTotal - FPacket->pts;
        // The encoder's priming samples come before 0. The matroska muxer would move every stream later
        // by them (the pictures too), where a reader takes them off the sound again by its codec delay:
        // the sound's packets start at 0 instead, and both streams start together.
        if (FShiftPriming) {
            FPacket->pts += FEncoder->initial_padding;
            FPacket->dts += FEncoder->initial_padding;
        }
        av_packet_rescale_ts(FPacket.get(), FEncoder->time_base, FStream->time_base);
        Write(FPacket.get());
    }
}

void TSoundtrack::Write(AVPacket* Packet) {
    Packet->stream_index = FStream->index;
    Packet->pos = -1;
    Check(av_interleaved_write_frame(FOut, Packet), "cannot write");
}

void TSoundtrack::FailInput(const std::string& Cause) const {
    throw Media::EInputError(FName + ": error: " + Cause);
}

void TSoundtrack::Check(int Result, const std::string& What) const {
    if (Result >= 0) return;
    if (Result == AVERROR(ENOMEM)) throw std::bad_alloc();
    throw EOutputError(FOutName + ": error: " + What + ": " + Media::ErrorText(Result));
}
