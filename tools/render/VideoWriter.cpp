// The video writers: MP4 (H.264 by libx264), WebM (VP9 by libvpx, with an alpha plane when the output
// is transparent) and MOV (ProRes by prores_ks: 4444 with alpha when transparent, else 422 HQ), through
// FFmpeg's libraries, at a constant frame rate of the file's pictures a second; with a soundtrack, over
// footage, at another size.
#include "Blend.h"         // the show laid over the footage's pictures
#include "Footage.h"       // the footage's pictures
#include "Media.h"         // FFmpeg's objects and error texts
#include "Pipeline.h"      // the encoding thread, and the cores for the encoder's own threads
#include "Soundtrack.h"    // the sound muxed beside the pictures
#include "TemporaryFile.h" // the file without a name until it is whole
#include "VideoModule.h"   // the module's entry points
#include "Writers.h"       // the writer's interface

extern "C" {
#include <libavcodec/avcodec.h>   // the encoders
#include <libavformat/avformat.h> // the MP4 and WebM muxers
#include <libavutil/opt.h>        // the encoders' private options
#include <libswscale/swscale.h>   // the pictures at another size or in another format
}

#include <algorithm>   // std::min of the threads
#include <array>       // the pictures converted into in turn
#include <cstring>     // std::memcpy of a picture's rows
#include <memory>      // owns FFmpeg's objects, and a sample shared with the encoding thread
#include <string>      // the quality as an option's value
#include <type_traits> // the entry points as the program calls them
#include <vector>      // the padded picture

namespace {

// What differs between the containers: the muxer, the encoder and its settings.
struct TVideoFormat {
    const char* Muxer;
    const char* Encoder;
    const char* Name; // in messages
    // The container's clock: 0 for one tick a picture, as MP4 takes any; else its ticks a second, in which
    // each picture starts at the first tick not before its time (WebM counts in milliseconds).
    int64_t Ticks;
    // The encoder's private options, name and value.
    std::vector<std::pair<const char*, const char*>> Options;
    // The pictures' format, opaque and with alpha (NONE: the format keeps none).
    AVPixelFormat Opaque, WithAlpha;
    // The encoder's private option that --quality sets, or "" for the global quantiser (ProRes).
    const char* QualityOption;
    const char* SoundEncoder; // for a sound the container does not take as it is
    const TQuality Quality;
    // The encoder's threads: one and a half a core the run may use (x264's own choice), or with OnePerCore
    // one a core, up to this many.
    int MaxThreads;
    bool OnePerCore = false;
};

// H.264: constant quality 18 at x264's "superfast" speed keeps every picture of the built-in show above
// 48 dB against the engine's frame in Y'CbCr 4:2:0, at well over ten times real time on one core. x264's
// threads each work on a picture of their own and hold its buffers: at 4096 × 4096 its memory grew from
// 0.9 GB on one thread to 1.4 GB on four and 2.9 GB on sixteen (4.3 GB with the 22 it chose itself on 15
// cores), so it gets six at most, what it takes on four cores.
const TVideoFormat Mp4{"mp4",
                       "libx264",
                       "MP4",
                       0,
                       {{"preset", "superfast"}, {"crf", "18"}},
                       AV_PIX_FMT_YUV420P,
                       AV_PIX_FMT_NONE,
                       "crf",
                       "aac",
                       {0, 51, 18, "x264's constant rate factor: 0 lossless, 18 near transparent, 51 worst"},
                       6};
// VP9 in libvpx's real-time mode, constant quality, the picture cut into as many columns of tiles as its
// width allows (a tile is 256 pixels wide at least) and each row of tiles shared among the threads:
// libvpx's memory hardly grows with its threads. One thread a core, as FFmpeg gives it: with one and a half
// (seven on four cores) the rows waited on each other, and 1080p was written a fifth slower.
const TVideoFormat WebM{"webm",
                        "libvpx-vp9",
                        "WebM",
                        1000,
                        {{"deadline", "realtime"},
                         {"cpu-used", "8"},
                         {"crf", "24"},
                         {"row-mt", "1"},
                         {"tile-columns", "6"},
                         {"lag-in-frames", "0"}},
                        AV_PIX_FMT_YUV420P,
                        AV_PIX_FMT_YUVA420P,
                        "crf",
                        "libopus",
                        {0, 63, 24, "libvpx's constant quality level: 0 best, 63 worst"},
                        16,
                        true};
// ProRes as editors take it: 4444 (profile 4) with a 16-bit alpha plane, or 422 HQ (profile 3); each at
// its profile's own data rate, or at a fixed quantiser.
const TVideoFormat Mov{
    "mov",
    "prores_ks",
    "MOV",
    0,
    {},
    AV_PIX_FMT_YUV422P10LE,
    AV_PIX_FMT_YUVA444P10LE,
    "",
    "aac",
    {1, 64, 0, "prores_ks's fixed quantiser: 1 best, 64 worst (default: the profile's own data rate)"},
    // Each of its threads holds a picture of its own, as x264's do.
    6};

// The pictures converted into in turn, the samples in flight: one converted, this many less two waiting for
// the encoding thread, one encoded. A picture is written again only once the encoder has taken the
// samples after it, so that it never waits for the encoder nor is copied.
constexpr size_t Pictures = FramesInFlight;
constexpr size_t SamplesWaiting = Pictures - 2;

using Media::TCodec;
using Media::TFrame;
using Media::TPacket;
struct TFreeFormat {
    void operator()(AVFormatContext* Format) const {
        if (Format->pb) avio_closep(&Format->pb);
        avformat_free_context(Format);
    }
};
using TFormatContext = std::unique_ptr<AVFormatContext, TFreeFormat>;
struct TFreeScale {
    void operator()(SwsContext* Scale) const { sws_freeContext(Scale); }
};
using Media::ErrorText;

class TVideoWriter final : public TFrameWriter {
public:
    TVideoWriter(const TVideoFormat& Format, const std::string& Output, const Timing::TSampleClock& Clock,
                 double Fps, const TShowTiming& Canvas, const TVideoOptions& Video)
        : TFrameWriter(Clock, Canvas.Width, Canvas.Height), FFormat(Format), FName(Output), FCanvas(Canvas),
          FVideo(Video), FFps(Fps),
          // 4:2:0 halves both sides: an odd side gets one more row or column of the background.
          FWidth(Canvas.Width + Canvas.Width % 2), FHeight(Canvas.Height + Canvas.Height % 2),
          FTemporary(Output) {
        // The pictures' size: as asked, else the footage's, else the canvas's (made even).
        FOutWidth = Video.Width ? Video.Width : Video.Footage ? Video.Footage->Width() : FWidth;
        FOutHeight = Video.Height ? Video.Height : Video.Footage ? Video.Footage->Height() : FHeight;
        FOutWidth += FOutWidth % 2;
        FOutHeight += FOutHeight % 2;
        // Over footage the pictures are the footage's, which has no alpha.
        if (Video.Footage) FCanvas.Transparent = false;
        if (FCanvas.Transparent && Format.WithAlpha == AV_PIX_FMT_NONE) FCanvas.Transparent = false;
        FPixelFormat = FCanvas.Transparent ? Format.WithAlpha : Format.Opaque;
        // The show's own pictures are converted where they changed straight into 4:2:0; any other format
        // or size goes through swscale, and footage is blended in its own Y'CbCr.
        FDirect = !Video.Footage && FOutWidth == FWidth && FOutHeight == FHeight &&
                  (FPixelFormat == AV_PIX_FMT_YUV420P || FPixelFormat == AV_PIX_FMT_YUVA420P);
        FPadded.assign(static_cast<size_t>(FWidth) * FHeight, Ground());
        OpenEncoder(Fps);
        OpenFile();
    }

    void Finish() override {
        FEncoding.Push([this] { Encode(nullptr); });
        FEncoding.Finish();
        if (FVideo.Sound) FVideo.Sound->Finish();
        Check(av_write_trailer(FFile.get()), "cannot write");
        Check(avio_closep(&FFile->pb), "cannot write");
        FTemporary.Commit();
    }

private:
    void OpenEncoder(double Fps) {
        // The libraries' notes on stderr would break the progress line; their errors come back as codes,
        // which the messages name.
        av_log_set_level(AV_LOG_QUIET);
        const AVCodec* Codec = avcodec_find_encoder_by_name(FFormat.Encoder);
        if (!Codec) Fail(std::string("FFmpeg's libraries have no ") + FFormat.Encoder + " encoder");
        FEncoder.reset(avcodec_alloc_context3(Codec));
        for (TFrame& Picture : FPictures) Picture.reset(av_frame_alloc());
        FPacket.reset(av_packet_alloc());
        if (!FEncoder || !FPacket) Fail("out of memory");
        for (const TFrame& Picture : FPictures)
            if (!Picture) Fail("out of memory");
        // Picture K is due at (K - 1) / Fps seconds: one tick of the time base per picture, or the
        // container's own ticks.
        FEncoder->framerate = av_d2q(Fps, 1 << 20);
        FEncoder->time_base =
            FFormat.Ticks ? AVRational{1, int(FFormat.Ticks)} : av_inv_q(FEncoder->framerate);
        FEncoder->width = FOutWidth;
        FEncoder->height = FOutHeight;
        FEncoder->pix_fmt = FPixelFormat;
        // What Convert and swscale make: BT.601 in the studio range, as players assume for video of no
        // other tag; over footage, the footage's matrix.
        const bool Bt709 = FVideo.Footage && FVideo.Footage->Bt709();
        FEncoder->color_range = AVCOL_RANGE_MPEG;
        FEncoder->colorspace = Bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
        FEncoder->color_primaries = Bt709 ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
        FEncoder->color_trc = Bt709 ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
        FEncoder->bit_rate = 0;
        // One and a half threads a core the program may run on (or one), up to the format's most.
        const int Cores = UsableCores();
        FEncoder->thread_count = std::min(FFormat.OnePerCore ? Cores : Cores * 3 / 2 + 1, FFormat.MaxThreads);
        for (const auto& [Name, Value] : FFormat.Options)
            Check(av_opt_set(FEncoder->priv_data, Name, Value, 0), "cannot encode");
        if (&FFormat == &Mov)
            Check(av_opt_set(FEncoder->priv_data, "profile", FCanvas.Transparent ? "4444" : "hq", 0),
                  "cannot encode");
        if (FVideo.Quality >= 0 && *FFormat.QualityOption) {
            Check(av_opt_set(FEncoder->priv_data, FFormat.QualityOption,
                             std::to_string(FVideo.Quality).c_str(), 0),
                  "cannot encode");
        } else if (FVideo.Quality >= 0) {
            FEncoder->flags |= AV_CODEC_FLAG_QSCALE;
            FEncoder->global_quality = FVideo.Quality * FF_QP2LAMBDA;
        }
        if (&FFormat != &WebM) FEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        Check(avcodec_open2(FEncoder.get(), Codec, nullptr), "cannot encode");

        // The padding is the background from the start; the area is converted as it changes.
        for (const TFrame& Picture : FPictures) {
            Picture->format = FEncoder->pix_fmt;
            Picture->width = FOutWidth;
            Picture->height = FOutHeight;
            Check(av_frame_get_buffer(Picture.get(), 0), "cannot encode");
            if (FDirect) Convert(*Picture, {0, 0, FWidth, FHeight});
        }
    }

    void OpenFile() {
        AVFormatContext* Made = nullptr;
        // FFmpeg opens the file by name, and for an MP4's index at the front reads it back by that name.
        const std::string& Temporary = FTemporary.Path();
        Check(avformat_alloc_output_context2(&Made, nullptr, FFormat.Muxer, Temporary.c_str()),
              "cannot write");
        FFile.reset(Made);
        // The matroska muxer gives the file and its tracks random numbers unless told to be exact: the
        // same show makes the same file, byte for byte.
        if (&FFormat == &WebM) FFile->flags |= AVFMT_FLAG_BITEXACT;
        FStream = avformat_new_stream(FFile.get(), nullptr);
        if (!FStream) Fail("out of memory");
        Check(avcodec_parameters_from_context(FStream->codecpar, FEncoder.get()), "cannot encode");
        FStream->time_base = FEncoder->time_base;
        FStream->avg_frame_rate = FStream->r_frame_rate = FEncoder->framerate;
        // The matroska muxer marks the track as one with an alpha plane, which browsers then read.
        if (FCanvas.Transparent) Check(av_dict_set(&FStream->metadata, "alpha_mode", "1", 0), "cannot write");
        if (FVideo.Sound) FVideo.Sound->AddTo(FFile.get(), FName, Length(), FFormat.SoundEncoder);
        Check(avio_open(&FFile->pb, Temporary.c_str(), AVIO_FLAG_WRITE), "cannot write");
        AVDictionary* Options = nullptr;
        // The index at the front, so that a browser plays the file before it has all of it.
        if (&FFormat == &Mp4) Check(av_dict_set(&Options, "movflags", "+faststart", 0), "cannot write");
        const int Written = avformat_write_header(FFile.get(), &Options);
        av_dict_free(&Options);
        Check(Written, "cannot write");
    }

    // The pictures' length in seconds: their count at Fps, or the container's clock at its end.
    double Length() const {
        return FFormat.Ticks ? double(Clock().End()) / double(FFormat.Ticks)
                             : double(Clock().Samples()) / FFps;
    }
    // When picture K starts, in seconds.
    double StartOf(int64_t K) const {
        return FFormat.Ticks ? double(Clock().SampleStart(K)) / double(FFormat.Ticks) : double(K - 1) / FFps;
    }

    // The padding and, once the show has drawn, the area: the background, left transparent when the
    // output is.
    uint32_t Ground() const { return FCanvas.Transparent ? 0u : 0xFF000000u | FCanvas.Background; }

    // The sample is made here, while the show waits, in the next of the pictures, and handed to the
    // encoding thread as a reference to it: the show draws the next sample while this one is encoded (and
    // its sound written after it). Converted straight, the picture last held the sample Pictures before:
    // it takes what changed in the samples between from the picture before, and converts what changed
    // now from FPadded, which holds the sample whole; footage and swscale write it whole. A picture still
    // referenced there (the encoder keeps none once it has taken it) is copied before it is written again.
    void AddSample(int64_t K, const TDirectDrawSurface& Back, std::span<const TRect> Changed) override {
        AVFrame& Picture = *FPictures[size_t(K) % Pictures];
        Check(av_frame_make_writable(&Picture), "cannot encode");
        if (FVideo.Footage) {
            // The footage's picture, then the show's coverage over it.
            FVideo.Footage->Next(&Picture);
            BlendOver(&Picture, Back.Bits(), Width(), Height(), FVideo.Footage->Bt709());
        } else {
            std::vector<TRect>& Now = FChangedSince[size_t(K) % Pictures];
            Now.clear();
            for (const TRect& R : Changed) {
                for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
                    const uint32_t* From = Back.Bits() + static_cast<size_t>(Y) * Width();
                    uint32_t* To = FPadded.data() + static_cast<size_t>(Y) * FWidth;
                    if (FCanvas.Transparent)
                        for (int32_t X = R.Left; X < R.Right; ++X) To[X] = Argb(From[X]);
                    else
                        for (int32_t X = R.Left; X < R.Right; ++X)
                            To[X] = 0xFF000000u | Over(From[X], FCanvas.Background);
                }
                // Whole blocks of 2 × 2, which share their chroma.
                Now.push_back({R.Left & ~1, R.Top & ~1, R.Right + R.Right % 2, R.Bottom + R.Bottom % 2});
            }
            if (FDirect) {
                // What changed in the samples between: copied from the picture before, which has it.
                const AVFrame& Before = *FPictures[size_t(K - 1) % Pictures];
                for (size_t J = 0; J < Pictures; ++J)
                    if (J != size_t(K) % Pictures && K > 1)
                        for (const TRect& R : FChangedSince[J]) CopyPicture(Before, Picture, R);
                for (const TRect& R : Now) Convert(Picture, R);
            } else {
                Scale(Picture);
            }
        }
        Picture.pts = FFormat.Ticks ? Clock().SampleStart(K) : K - 1;
        std::shared_ptr<AVFrame> Sample(av_frame_clone(&Picture), [](AVFrame* F) { av_frame_free(&F); });
        if (!Sample) Fail("cannot encode " + std::string(FFormat.Name) + ": out of memory");
        FEncoding.Push([this, Sample, K] {
            Encode(Sample.get());
            if (FVideo.Sound) FVideo.Sound->WriteUntil(StartOf(K));
        });
    }

    // The whole picture through swscale, to the output's format and size: the canvas alone when the
    // size is another, else with its padding. BT.601 in the studio range, swscale's default.
    void Scale(AVFrame& Picture) {
        const bool Resized = FOutWidth != FWidth || FOutHeight != FHeight;
        const int32_t W = Resized ? Width() : FWidth, H = Resized ? Height() : FHeight;
        FScale.reset(sws_getCachedContext(FScale.release(), W, H, AV_PIX_FMT_BGRA, FOutWidth, FOutHeight,
                                          FPixelFormat, Resized ? SWS_BICUBIC : SWS_POINT, nullptr, nullptr,
                                          nullptr));
        if (!FScale) Fail("cannot convert the pictures for " + std::string(FFormat.Name));
        const uint8_t* From[] = {reinterpret_cast<const uint8_t*>(FPadded.data())};
        const int Pitch[] = {FWidth * 4};
        sws_scale(FScale.get(), From, Pitch, 0, H, Picture.data, Picture.linesize);
    }

    // The planes of R (whole blocks of 2 × 2) from From into To, two pictures of the encoder's 4:2:0.
    void CopyPicture(const AVFrame& From, AVFrame& To, const TRect& R) const {
        for (int Plane = 0; Plane < (FCanvas.Transparent ? 4 : 3); ++Plane) {
            const int Shift = Plane == 1 || Plane == 2 ? 1 : 0;
            const int32_t Left = R.Left >> Shift, Width = (R.Right >> Shift) - Left;
            for (int32_t Y = R.Top >> Shift; Y < R.Bottom >> Shift; ++Y)
                std::memcpy(To.data[Plane] + Y * To.linesize[Plane] + Left,
                            From.data[Plane] + Y * From.linesize[Plane] + Left, size_t(Width));
        }
    }

    // Y'CbCr of the pixels of R in FPadded into Frame, BT.601 in the studio range, each 2 × 2 block's
    // chroma from the mean of its four pixels. Most frames change a letter's box or two: converting just
    // those takes a hundredth of the time swscale took for the whole picture, a third of the writer's.
    void Convert(AVFrame& Frame, const TRect& R) {
        for (int32_t Y = R.Top; Y < R.Bottom; Y += 2)
            for (int32_t X = R.Left; X < R.Right; X += 2) {
                int32_t Sum[3] = {};
                for (int32_t I = 0; I < 4; ++I) {
                    const int32_t Row = Y + I / 2, Column = X + I % 2;
                    const uint32_t P = FPadded[static_cast<size_t>(Row) * FWidth + Column];
                    const int32_t Rgb[3] = {int32_t((P >> 16) & 0xFF), int32_t((P >> 8) & 0xFF),
                                            int32_t(P & 0xFF)};
                    Frame.data[0][Row * Frame.linesize[0] + Column] = static_cast<uint8_t>(
                        ((16 << 16) + 16829 * Rgb[0] + 33039 * Rgb[1] + 6416 * Rgb[2] + (1 << 15)) >> 16);
                    if (FCanvas.Transparent)
                        Frame.data[3][Row * Frame.linesize[3] + Column] = static_cast<uint8_t>(P >> 24);
                    for (int C = 0; C < 3; ++C) Sum[C] += Rgb[C];
                }
                Frame.data[1][(Y / 2) * Frame.linesize[1] + X / 2] = static_cast<uint8_t>(
                    ((128 << 18) - 9714 * Sum[0] - 19070 * Sum[1] + 28784 * Sum[2] + (1 << 17)) >> 18);
                Frame.data[2][(Y / 2) * Frame.linesize[2] + X / 2] = static_cast<uint8_t>(
                    ((128 << 18) + 28784 * Sum[0] - 24103 * Sum[1] - 4681 * Sum[2] + (1 << 17)) >> 18);
            }
    }

    // Hands Frame to the encoder (null: the end) and writes the packets it has ready.
    void Encode(const AVFrame* Frame) {
        Check(avcodec_send_frame(FEncoder.get(), Frame), "cannot encode");
        for (;;) {
            const int Received = avcodec_receive_packet(FEncoder.get(), FPacket.get());
            if (Received == AVERROR(EAGAIN) || Received == AVERROR_EOF) return;
            Check(Received, "cannot encode");
            // Every picture lasts until the next one, the last one until the show's end. Neither encoder
            // holds pictures back for later ones here: packets come out in the pictures' order.
            ++FPackets;
            if (FPacket->duration == 0) FPacket->duration = FFormat.Ticks ? Clock().Delay(FPackets) : 1;
            av_packet_rescale_ts(FPacket.get(), FEncoder->time_base, FStream->time_base);
            FPacket->stream_index = FStream->index;
            Check(av_interleaved_write_frame(FFile.get(), FPacket.get()), "cannot write");
        }
    }

    // What is "cannot write" or "cannot encode": the latter names the format, and memory when the
    // encoder's failure is the want of it.
    void Check(int Result, const std::string& What) const {
        if (Result >= 0) return;
        if (What != "cannot encode") Fail(What + ": " + ErrorText(Result));
        const std::string Encode = What + " " + FFormat.Name + ": ";
        if (Result == AVERROR(ENOMEM) || MemoryShort(EncoderMemory(FWidth, FHeight)))
            Fail(Encode + "out of memory: " + FFormat.Encoder +
                 " cannot have what it needs for pictures of " + std::to_string(FWidth) + " × " +
                 std::to_string(FHeight) + " pixels; a smaller canvas needs less");
        Fail(Encode + ErrorText(Result));
    }
    [[noreturn]] void Fail(const std::string& Cause) const {
        throw EOutputError(FName + ": error: " + Cause);
    }

    const TVideoFormat& FFormat;
    std::string FName;
    TShowTiming FCanvas; // the size, the background and whether the alpha is kept
    TVideoOptions FVideo;
    double FFps;
    int32_t FWidth, FHeight;               // the canvas made even
    int32_t FOutWidth = 0, FOutHeight = 0; // the pictures', even
    AVPixelFormat FPixelFormat = AV_PIX_FMT_NONE;
    bool FDirect = false; // converted where it changed by Convert, else by swscale or blended
    std::unique_ptr<SwsContext, TFreeScale> FScale;
    std::vector<uint32_t> FPadded; // the picture so far, 0xAARRGGBB: only what changed is copied in
    TTemporaryFile FTemporary;
    TCodec FEncoder;
    std::array<TFrame, Pictures> FPictures;
    // Where each of the last Pictures samples changed, sample K's at K % Pictures: what a picture lacks
    // of the one before.
    std::array<std::vector<TRect>, Pictures> FChangedSince;
    TPacket FPacket;
    // Declared after the encoder, so that the file is closed before the encoder goes.
    TFormatContext FFile;
    AVStream* FStream = nullptr; // owned by FFile
    int64_t FPackets = 0;        // written so far, by the encoding thread
    // Last, so that the thread is done before the encoder and the file go.
    TPipeline FEncoding{SamplesWaiting};
};

} // namespace

const TQuality* QualityOf(TFormat Format) {
    switch (Format) {
    case TFormat::Mp4:
        return &Mp4.Quality;
    case TFormat::WebM:
        return &WebM.Quality;
    case TFormat::Mov:
        return &Mov.Quality;
    default:
        return nullptr;
    }
}

std::unique_ptr<TFrameWriter> MakeMp4Writer(const std::string& Output, const Timing::TSampleClock& Clock,
                                            double Fps, const TShowTiming& Canvas,
                                            const TVideoOptions& Video) {
    // H.264 as browsers play it has no alpha: a transparent show is drawn over its background colour.
    TShowTiming Opaque = Canvas;
    Opaque.Transparent = false;
    return std::make_unique<TVideoWriter>(Mp4, Output, Clock, Fps, Opaque, Video);
}

std::unique_ptr<TFrameWriter> MakeWebMWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                             double Fps, const TShowTiming& Canvas,
                                             const TVideoOptions& Video) {
    return std::make_unique<TVideoWriter>(WebM, Output, Clock, Fps, Canvas, Video);
}

std::unique_ptr<TFrameWriter> MakeMovWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            double Fps, const TShowTiming& Canvas,
                                            const TVideoOptions& Video) {
    return std::make_unique<TVideoWriter>(Mov, Output, Clock, Fps, Canvas, Video);
}

namespace {

std::unique_ptr<TFrameWriter> MakeVideoWriter(TFormat Format, const std::string& Output,
                                              const Timing::TSampleClock& Clock, double Fps,
                                              const TShowTiming& Show, const TVideoOptions& Video) {
    switch (Format) {
    case TFormat::Mp4:
        return MakeMp4Writer(Output, Clock, Fps, Show, Video);
    case TFormat::WebM:
        return MakeWebMWriter(Output, Clock, Fps, Show, Video);
    default:
        return MakeMovWriter(Output, Clock, Fps, Show, Video);
    }
}

const TVideoModule Table{MakeVideoWriter, QualityOf,
                         [](const std::string& File) { return std::make_shared<TFootage>(File); },
                         [](const std::string& File) { return std::make_shared<TSoundtrack>(File); }};

} // namespace

// The module's entry point, the one name it shows (see VideoModule.h).
extern "C" __attribute__((visibility("default"))) const TVideoModule* KelvraVideoModule() { return &Table; }
static_assert(std::is_same_v<decltype(KelvraVideoModule), TVideoModuleEntry>);
