// Test footage from libavfilter's sources encoded and muxed by libavcodec and libavformat, and files read
// back by them.
#include "MediaSupport.h"

#include <gtest/gtest.h> // failures of the making and the reading

extern "C" {
#include <libavcodec/avcodec.h>       // the encoders and decoders
#include <libavfilter/avfilter.h>     // the filter graphs
#include <libavfilter/buffersink.h>   // the source filters' frames
#include <libavutil/channel_layout.h> // the sound's channels
#include <libavutil/pixdesc.h>        // names of pixel formats
#include <libswscale/swscale.h>       // pictures back to RGB
}

#include <algorithm> // std::max and std::min of times and ends
#include <cmath>     // the loudness's square root
#include <memory>    // owns FFmpeg's objects

namespace {

// Writes a media file through one graph and encoder per stream, then measures what a file holds by
// decoding it to the end. MakeMedia opens the streams, writes the header, pumps each source dry
// and writes the trailer; that order is fixed, since the header needs every stream and may change
// the time bases the packets are scaled to. ReadMedia feeds packets to one decoder per stream and
// gathers counts, times and samples, which Loudness can then measure. FFmpeg's objects sit in
// unique_ptrs whose deleters call the matching free function, so a failed assertion can return at
// any step.
template <class T, void (*Free)(T**)> struct TFreeRef {
    void operator()(T* Object) const { Free(&Object); }
};
// avformat_free_context does not close the file, so that comes first; pb is still null when the
// making failed before avio_open.
struct TFreeOutput {
    void operator()(AVFormatContext* Format) const {
        if (Format->pb) avio_closep(&Format->pb);
        avformat_free_context(Format);
    }
};
struct TCloseInput {
    void operator()(AVFormatContext* Format) const { avformat_close_input(&Format); }
};
// sws_freeContext takes the pointer itself, not its address, so TFreeRef does not fit.
struct TFreeScale {
    void operator()(SwsContext* Scale) const { sws_freeContext(Scale); }
};
using TCodec = std::unique_ptr<AVCodecContext, TFreeRef<AVCodecContext, avcodec_free_context>>;
using TFrame = std::unique_ptr<AVFrame, TFreeRef<AVFrame, av_frame_free>>;
using TPacket = std::unique_ptr<AVPacket, TFreeRef<AVPacket, av_packet_free>>;
using TGraph = std::unique_ptr<AVFilterGraph, TFreeRef<AVFilterGraph, avfilter_graph_free>>;

// One stream of the file being made: a source graph feeding its encoder.
struct TMade {
    TGraph Graph;
    // Owned by Graph, as Stream is by the output context; neither is freed here.
    AVFilterContext* Sink = nullptr;
    // Stays null for a stream the recipe leaves out, which is how MakeMedia knows not to pump it.
    TCodec Encoder;
    AVStream* Stream = nullptr;
};

// The source Description ending in a sink that gives what Codec takes; the encoder opened for it.
void Open(TMade& Made, const std::string& Description, const char* EncoderName, bool Video,
          AVFormatContext* Output) {
    const AVCodec* Codec = avcodec_find_encoder_by_name(EncoderName);
    ASSERT_TRUE(Codec) << "no " << EncoderName << " encoder";
    std::string Whole = Description;
    // The encoder's first listed format is forced at the end of the chain, and libavfilter
    // converts to it: with yuv420p first, "testsrc" becomes "testsrc,format=yuv420p".
    if (Video && Codec->pix_fmts) Whole += std::string(",format=") + av_get_pix_fmt_name(Codec->pix_fmts[0]);
    // Opus works only at a few rates, 48000 among them, so a source at 44100 is resampled.
    if (!Video && Codec->sample_fmts)
        Whole += std::string(",aformat=sample_fmts=") + av_get_sample_fmt_name(Codec->sample_fmts[0]) +
                 (std::string(EncoderName) == "libopus" ? ":sample_rates=48000" : "");
    Made.Graph.reset(avfilter_graph_alloc());
    ASSERT_GE(avfilter_graph_create_filter(&Made.Sink,
                                           avfilter_get_by_name(Video ? "buffersink" : "abuffersink"), "out",
                                           nullptr, nullptr, Made.Graph.get()),
              0);
    // Inputs names the sink's open input pad, seen from the graph being parsed: the chain's
    // unlabelled last output counts as "out" and is linked to it. The name is allocated by
    // av_strdup because avfilter_inout_free frees it.
    AVFilterInOut* Inputs = avfilter_inout_alloc();
    Inputs->name = av_strdup("out");
    Inputs->filter_ctx = Made.Sink;
    Inputs->pad_idx = 0;
    Inputs->next = nullptr;
    const int Parsed = avfilter_graph_parse_ptr(Made.Graph.get(), Whole.c_str(), &Inputs, nullptr, nullptr);
    // Freed before the check, so that a description that does not parse leaks nothing.
    avfilter_inout_free(&Inputs);
    ASSERT_GE(Parsed, 0) << Whole;
    // Settles formats, sizes and rates along the links; the encoder's settings below are read from
    // the sink and mean nothing before this.
    ASSERT_GE(avfilter_graph_config(Made.Graph.get(), nullptr), 0) << Whole;

    Made.Encoder.reset(avcodec_alloc_context3(Codec));
    AVCodecContext* E = Made.Encoder.get();
    if (Video) {
        E->width = av_buffersink_get_w(Made.Sink);
        E->height = av_buffersink_get_h(Made.Sink);
        E->pix_fmt = AVPixelFormat(av_buffersink_get_format(Made.Sink));
        E->framerate = av_buffersink_get_frame_rate(Made.Sink);
        // One tick is one picture, 1/25 s at 25 pictures a second, which lets Pump number the
        // pictures 0, 1, 2.
        E->time_base = av_inv_q(E->framerate);
    } else {
        E->sample_rate = av_buffersink_get_sample_rate(Made.Sink);
        E->sample_fmt = AVSampleFormat(av_buffersink_get_format(Made.Sink));
        av_buffersink_get_ch_layout(Made.Sink, &E->ch_layout);
        // One tick is one sample, the unit Pump counts sound in.
        E->time_base = AVRational{1, E->sample_rate};
        E->bit_rate = 96000;
    }
    // Containers such as MP4 keep the codec's headers once, in the file's header. The flag works
    // only if set before avcodec_open2.
    if (Output->oformat->flags & AVFMT_GLOBALHEADER) E->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ASSERT_EQ(avcodec_open2(E, Codec, nullptr), 0) << EncoderName;
    // Such an encoder takes a fixed number of samples a frame, known only once it is open. The
    // sink then cuts the sound to that size, which must be set before the first frame is pulled.
    if (!Video && !(Codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av_buffersink_set_frame_size(Made.Sink, unsigned(E->frame_size));
    Made.Stream = avformat_new_stream(Output, nullptr);
    // Copied after the encoder is opened, so that the codec headers it produced go along.
    avcodec_parameters_from_context(Made.Stream->codecpar, E);
    Made.Stream->time_base = E->time_base;
}

// Every frame of the source through the encoder into the file.
void Pump(TMade& Made, AVFormatContext* Output) {
    const TFrame Frame(av_frame_alloc());
    const TPacket Packet(av_packet_alloc());
    // Takes packets until the encoder wants more input or, after the flush, has ended.
    const auto Drain = [&] {
        while (avcodec_receive_packet(Made.Encoder.get(), Packet.get()) == 0) {
            // One tick is one picture; set before the rescaling, so that the last picture has a
            // length too.
            if (Packet->duration == 0 && Made.Encoder->codec_type == AVMEDIA_TYPE_VIDEO) Packet->duration = 1;
            // The header may have changed the stream's time base: picture 3 at 1/25 becomes 120 at
            // 1/1000.
            av_packet_rescale_ts(Packet.get(), Made.Encoder->time_base, Made.Stream->time_base);
            Packet->stream_index = Made.Stream->index;
            // Takes over the packet's data and leaves the packet blank, so it needs no unref
            // before its next use.
            ASSERT_EQ(av_interleaved_write_frame(Output, Packet.get()), 0);
        }
    };
    int64_t Next = 0;
    while (av_buffersink_get_frame(Made.Sink, Frame.get()) >= 0) {
        // A type left on the frame by the source would be taken as a demand, such as for a key
        // frame; the encoder is to choose.
        Frame->pict_type = AV_PICTURE_TYPE_NONE;
        if (Made.Encoder->codec_type == AVMEDIA_TYPE_AUDIO) {
            // Times are renumbered from 0 in the encoder's time base, as the sink's may differ:
            // frames of 1024 samples get 0, 1024, 2048.
            Frame->pts = Next;
            Next += Frame->nb_samples;
        } else {
            Frame->pts = Next++;
        }
        ASSERT_EQ(avcodec_send_frame(Made.Encoder.get(), Frame.get()), 0);
        av_frame_unref(Frame.get());
        Drain();
    }
    // A null frame flushes the encoder; the pictures or samples it still holds back come out in
    // the last Drain.
    avcodec_send_frame(Made.Encoder.get(), nullptr);
    Drain();
}

} // namespace

void MakeMedia(const std::filesystem::path& Path, const TMediaRecipe& Recipe) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* Made = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&Made, nullptr, nullptr, Path.c_str()), 0) << Path;
    // Declared before the two TMade, so it is destroyed after their encoders and graphs. Made
    // stays as a plain alias.
    const std::unique_ptr<AVFormatContext, TFreeOutput> Output(Made);
    TMade Video, Sound;
    if (!Recipe.Video.empty()) Open(Video, Recipe.Video, Recipe.VideoEncoder.c_str(), true, Made);
    // A failed ASSERT leaves only Open, so the failure is looked up here before going on.
    if (testing::Test::HasFatalFailure()) return;
    if (!Recipe.Sound.empty()) Open(Sound, Recipe.Sound, Recipe.SoundEncoder.c_str(), false, Made);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_GE(avio_open(&Made->pb, Path.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(Made, nullptr), 0);
    // All the video goes in before the sound; av_interleaved_write_frame buffers packets to order
    // the two by time.
    if (Video.Encoder) Pump(Video, Made);
    if (Sound.Encoder) Pump(Sound, Made);
    ASSERT_EQ(av_write_trailer(Made), 0);
}

// Gives one entry per stream, in the file's order, or none when the file does not open. Seen may
// be empty; it gets the pictures of the first video stream only, numbered from 0. Checks are
// EXPECT because ASSERT cannot return from a function with a result.
std::vector<TStreamInfo>
ReadMedia(const std::filesystem::path& Path,
          const std::function<void(int64_t Picture, const std::vector<uint32_t>& Pixels)>& Seen) {
    std::vector<TStreamInfo> Streams;
    AVFormatContext* Opened = nullptr;
    EXPECT_EQ(avformat_open_input(&Opened, Path.c_str(), nullptr, nullptr), 0) << Path;
    const std::unique_ptr<AVFormatContext, TCloseInput> Input(Opened);
    if (!Input) return Streams;
    EXPECT_GE(avformat_find_stream_info(Opened, nullptr), 0);
    std::vector<TCodec> Decoders;
    // INT64_MIN marks a stream that has given no picture, whose Length is then left alone.
    std::vector<int64_t> Ends(Opened->nb_streams, INT64_MIN);
    std::vector<bool> Started(Opened->nb_streams, false);
    int FirstVideo = -1;
    for (unsigned I = 0; I < Opened->nb_streams; ++I) {
        const AVCodecParameters* P = Opened->streams[I]->codecpar;
        TStreamInfo Info;
        Info.Type = P->codec_type;
        Info.Codec = P->codec_id;
        const char* Profile = avcodec_profile_name(P->codec_id, P->profile);
        Info.Profile = Profile ? Profile : "";
        Info.Format = AVPixelFormat(P->format);
        Info.Width = P->width;
        Info.Height = P->height;
        Info.Rate = Opened->streams[I]->avg_frame_rate;
        Info.SampleRate = P->sample_rate;
        if (P->codec_type == AVMEDIA_TYPE_VIDEO && FirstVideo < 0) FirstVideo = int(I);
        Streams.push_back(Info);
        // libvpx's VP9 decoder reads the alpha plane, which FFmpeg's own leaves out.
        const AVCodec* Codec = P->codec_id == AV_CODEC_ID_VP9 ? avcodec_find_decoder_by_name("libvpx-vp9")
                                                              : avcodec_find_decoder(P->codec_id);
        EXPECT_TRUE(Codec) << "no decoder of stream " << I;
        Decoders.emplace_back(avcodec_alloc_context3(Codec));
        avcodec_parameters_to_context(Decoders.back().get(), P);
        // Lets the decoder convert between time and samples, as when it trims an encoder's padding
        // and moves the timestamp to match.
        Decoders.back()->pkt_timebase = Opened->streams[I]->time_base;
        EXPECT_EQ(avcodec_open2(Decoders.back().get(), Codec, nullptr), 0);
    }
    const TPacket Packet(av_packet_alloc());
    const TFrame Frame(av_frame_alloc());
    std::unique_ptr<SwsContext, TFreeScale> Scale;
    std::vector<uint32_t> Pixels;
    const auto Receive = [&](unsigned I) {
        AVCodecContext* D = Decoders[I].get();
        const AVRational Base = Opened->streams[I]->time_base;
        TStreamInfo& Info = Streams[I];
        while (avcodec_receive_frame(D, Frame.get()) == 0) {
            const int64_t Pts = Frame->best_effort_timestamp;
            if (!Started[I]) Info.Start = double(Pts) * av_q2d(Base);
            Started[I] = true;
            if (Info.Type == AVMEDIA_TYPE_VIDEO) {
                Info.Format = AVPixelFormat(Frame->format);
                // The largest end counts: a last picture at 760 lasting 40 ends at 800, which at
                // 1/1000 from a start of 0 gives a Length of 0.8 s.
                Ends[I] = std::max(Ends[I], Pts + Frame->pkt_duration);
                if (int(I) == FirstVideo && Seen) {
                    // sws_getCachedContext returns the same context or frees it and makes another,
                    // so ownership is released to it and taken back with the result.
                    Scale.reset(sws_getCachedContext(
                        Scale.release(), Frame->width, Frame->height, AVPixelFormat(Frame->format),
                        Frame->width, Frame->height, AV_PIX_FMT_BGRA,
                        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
                    // A picture without a tag is judged by its height: 720 rows and up as BT.709,
                    // 480 as BT.601. The wrong matrix would shift the colours.
                    const bool Bt709 = Frame->colorspace == AVCOL_SPC_BT709 ||
                                       (Frame->colorspace == AVCOL_SPC_UNSPECIFIED && Frame->height >= 720);
                    const int* Matrix = sws_getCoefficients(Bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
                    // The output is full-range RGB (the 1), with brightness 0 and contrast and
                    // saturation at 1.0 in 16.16 fixed point.
                    sws_setColorspaceDetails(Scale.get(), Matrix, Frame->color_range == AVCOL_RANGE_JPEG,
                                             Matrix, 1, 0, 1 << 16, 1 << 16);
                    Pixels.assign(size_t(Frame->width) * Frame->height, 0);
                    uint8_t* To[] = {reinterpret_cast<uint8_t*>(Pixels.data())};
                    const int Pitch[] = {Frame->width * 4};
                    sws_scale(Scale.get(), Frame->data, Frame->linesize, 0, Frame->height, To, Pitch);
                    if (!(av_pix_fmt_desc_get(AVPixelFormat(Frame->format))->flags & AV_PIX_FMT_FLAG_ALPHA))
                        for (uint32_t& P : Pixels) P |= 0xFF000000u;
                    // Called before the count goes up, so the first picture is 0. Pixels is reused
                    // for the next one; Seen must copy what it keeps.
                    Seen(Info.Pictures, Pixels);
                }
                ++Info.Pictures;
            } else if (Info.Type == AVMEDIA_TYPE_AUDIO) {
                const bool Planar = av_sample_fmt_is_planar(AVSampleFormat(Frame->format));
                // Only the first channel is kept: a planar frame has it alone in data[0], while
                // interleaved stereo has it in every second value.
                const int Step = Planar ? 1 : Frame->ch_layout.nb_channels;
                for (int S = 0; S < Frame->nb_samples; ++S) {
                    float V = 0;
                    switch (Frame->format) {
                    case AV_SAMPLE_FMT_FLT:
                    case AV_SAMPLE_FMT_FLTP:
                        V = reinterpret_cast<const float*>(Frame->data[0])[S * Step];
                        break;
                    case AV_SAMPLE_FMT_S16:
                    case AV_SAMPLE_FMT_S16P:
                        // Scales to the range of the float formats: 16384 becomes 0.5, -32768
                        // becomes -1.
                        V = reinterpret_cast<const int16_t*>(Frame->data[0])[S * Step] / 32768.0f;
                        break;
                    default:
                        ADD_FAILURE() << "a sample format the test does not read";
                        break;
                    }
                    Info.Samples.push_back(V);
                }
                Info.SampleRate = Frame->sample_rate;
            }
            av_frame_unref(Frame.get());
        }
    };
    while (av_read_frame(Opened, Packet.get()) >= 0) {
        const unsigned I = unsigned(Packet->stream_index);
        avcodec_send_packet(Decoders[I].get(), Packet.get());
        av_packet_unref(Packet.get());
        Receive(I);
    }
    for (unsigned I = 0; I < Opened->nb_streams; ++I) {
        // A null packet ends the stream, and the frames the decoder held back are counted before
        // the lengths are worked out.
        avcodec_send_packet(Decoders[I].get(), nullptr);
        Receive(I);
        TStreamInfo& Info = Streams[I];
        if (Info.Type == AVMEDIA_TYPE_VIDEO && Ends[I] != INT64_MIN)
            Info.Length = double(Ends[I]) * av_q2d(Opened->streams[I]->time_base) - Info.Start;
        // Sound is measured by its decoded samples, not its timestamps: 24000 at 48000 a second
        // last 0.5 s.
        if (Info.Type == AVMEDIA_TYPE_AUDIO && Info.SampleRate > 0)
            Info.Length = double(Info.Samples.size()) / Info.SampleRate;
    }
    return Streams;
}

double Loudness(const std::vector<float>& Samples, int Rate, double From, double To) {
    const size_t First = size_t(std::max(0.0, From * Rate)),
                 Last = std::min(Samples.size(), size_t(To * Rate));
    double Sum = 0;
    for (size_t I = First; I < Last; ++I) Sum += double(Samples[I]) * Samples[I];
    return Last > First ? std::sqrt(Sum / double(Last - First)) : 0;
}
