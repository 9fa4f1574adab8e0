// Tests of kelvra-render's videos: FFmpeg's own demuxers and decoders read the MP4 and WebM files, and
// every picture is the engine's frame at its time, within the lossy codecs' error, at its exact time.
#include "support/TestSupport.h" // the scratch directory
#include "tools/render/Stage.h"  // the engine's frames, played as the tool plays them
#include "tools/render/Timing.h" // which frame each picture shows

#include <gtest/gtest.h> // the test framework

extern "C" {
#include <libavcodec/avcodec.h>   // the decoders
#include <libavformat/avformat.h> // the demuxers
#include <libswscale/swscale.h>   // Y'CbCr back to RGB
}

#include <QProcess> // runs the tool

#include <algorithm>  // std::min of the PSNR figures
#include <cmath>      // std::log10
#include <filesystem> // the scratch folder
#include <fstream>    // the MP4's bytes
#include <iterator>   // reads them whole
#include <limits>     // the PSNR of an exact picture
#include <memory>     // owns FFmpeg's objects
#include <string>     // names and messages
#include <vector>     // pixels and cases

namespace {

namespace fs = std::filesystem;

// Fades, moves, scales and the random kinds, in colours of the shipped strip, on a test scene that
// overlaps them in time.
constexpr const char* TestScene = R"(
[[line]]
x = 16
y = 0
text = "Kelvra"
effect = "drop in"
then = "random hide"
at = 0

[[line]]
x = 16
y = 48
text = "Эффект"
effect = "grow in"
then = "shrink away"
at = 0.25

[[line]]
x = 320
y = 200
text = "va ab"
effect = "fade in"
then = "fade out"
at = 0.1

[[line]]
x = 320
y = 290
text = "Kel"
effect = "rise in"
then = "random hide"
at = 0.3
)";

template <class T, void (*Free)(T**)> struct TFreeRef {
    void operator()(T* Object) const { Free(&Object); }
};
struct TCloseInput {
    void operator()(AVFormatContext* Format) const { avformat_close_input(&Format); }
};
struct TFreeScale {
    void operator()(SwsContext* Scale) const { sws_freeContext(Scale); }
};

// A video file read picture by picture through FFmpeg: each as 0x00RRGGBB at the file's size, with its
// time in seconds as a fraction.
class TVideo {
public:
    explicit TVideo(const fs::path& Path) {
        AVFormatContext* Opened = nullptr;
        EXPECT_EQ(avformat_open_input(&Opened, Path.c_str(), nullptr, nullptr), 0) << Path;
        FInput.reset(Opened);
        if (!FInput) return;
        EXPECT_GE(avformat_find_stream_info(FInput.get(), nullptr), 0);
        EXPECT_EQ(FInput->nb_streams, 1u) << "one stream, the video";
        Stream = FInput->streams[0];
        const AVCodec* Codec = avcodec_find_decoder(Stream->codecpar->codec_id);
        EXPECT_TRUE(Codec) << "FFmpeg has no decoder of the file's stream";
        if (!Codec) return;
        FDecoder.reset(avcodec_alloc_context3(Codec));
        avcodec_parameters_to_context(FDecoder.get(), Stream->codecpar);
        EXPECT_EQ(avcodec_open2(FDecoder.get(), Codec, nullptr), 0);
        FPacket.reset(av_packet_alloc());
        FFrame.reset(av_frame_alloc());
        Width = Stream->codecpar->width;
        Height = Stream->codecpar->height;
        Pixels.resize(size_t(Width) * Height);
    }

    // The next picture, or false after the last.
    bool Next() {
        if (!FDecoder) return false;
        for (;;) {
            const int Received = avcodec_receive_frame(FDecoder.get(), FFrame.get());
            if (Received == 0) return Take();
            if (Received == AVERROR_EOF) return false;
            const bool More = av_read_frame(FInput.get(), FPacket.get()) >= 0;
            avcodec_send_packet(FDecoder.get(), More ? FPacket.get() : nullptr);
            av_packet_unref(FPacket.get());
        }
    }

    AVStream* Stream = nullptr;
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
    std::vector<uint8_t> Planes[3]; // Y', Cb and Cr as decoded, the chroma at half the size each way
    AVRational Time{0, 1};          // of the last picture, in seconds
    AVPixelFormat Format = AV_PIX_FMT_NONE;

private:
    bool Take() {
        Format = AVPixelFormat(FFrame->format);
        for (int Plane = 0; Plane < 3; ++Plane) {
            const int W = Plane ? Width / 2 : Width, H = Plane ? Height / 2 : Height;
            Planes[Plane].resize(size_t(W) * H);
            for (int Y = 0; Y < H; ++Y)
                std::copy_n(FFrame->data[Plane] + Y * FFrame->linesize[Plane], W,
                            Planes[Plane].data() + size_t(Y) * W);
        }
        Time = av_mul_q(AVRational{int(FFrame->best_effort_timestamp), 1}, Stream->time_base);
        FScale.reset(sws_getContext(FFrame->width, FFrame->height, Format, Width, Height, AV_PIX_FMT_BGR0,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                    nullptr));
        uint8_t* To[] = {reinterpret_cast<uint8_t*>(Pixels.data())};
        const int Pitch[] = {Width * 4};
        sws_scale(FScale.get(), FFrame->data, FFrame->linesize, 0, FFrame->height, To, Pitch);
        for (uint32_t& P : Pixels) P &= 0xFFFFFFu;
        av_frame_unref(FFrame.get());
        return true;
    }

    std::unique_ptr<AVFormatContext, TCloseInput> FInput;
    std::unique_ptr<AVCodecContext, TFreeRef<AVCodecContext, avcodec_free_context>> FDecoder;
    std::unique_ptr<AVPacket, TFreeRef<AVPacket, av_packet_free>> FPacket;
    std::unique_ptr<AVFrame, TFreeRef<AVFrame, av_frame_free>> FFrame;
    std::unique_ptr<SwsContext, TFreeScale> FScale;
};

double PsnrOf(double Squares, int64_t Samples) {
    if (Squares == 0) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * double(Samples) / Squares);
}

// The peak signal-to-noise ratio of the decoded Y'CbCr planes against the engine's frame in Y'CbCr 4:2:0
// (BT.601, studio range, each chroma sample the mean of its four pixels; the padding the background),
// over the samples of all three planes as FFmpeg's PSNR filter counts them: what the encoder lost.
double PsnrOfPlanes(const TVideo& Video, const TDirectDrawSurface& Frame, uint32_t Background) {
    const auto Rgb = [&](int X, int Y, int Shift) {
        return double((X < Frame.Width() && Y < Frame.Height() ? Frame.Pixel(X, Y) : Background) >> Shift &
                      0xFF);
    };
    double Squares = 0;
    for (int Y = 0; Y < Video.Height; ++Y)
        for (int X = 0; X < Video.Width; ++X) {
            const double Luma =
                16 + (65.481 * Rgb(X, Y, 16) + 128.553 * Rgb(X, Y, 8) + 24.966 * Rgb(X, Y, 0)) / 255;
            const double D = Video.Planes[0][size_t(Y) * Video.Width + X] - Luma;
            Squares += D * D;
        }
    for (int Y = 0; Y < Video.Height / 2; ++Y)
        for (int X = 0; X < Video.Width / 2; ++X) {
            double R = 0, G = 0, B = 0;
            for (int I = 0; I < 4; ++I) {
                R += Rgb(2 * X + I % 2, 2 * Y + I / 2, 16) / 4;
                G += Rgb(2 * X + I % 2, 2 * Y + I / 2, 8) / 4;
                B += Rgb(2 * X + I % 2, 2 * Y + I / 2, 0) / 4;
            }
            const double Cb = 128 + (-37.797 * R - 74.203 * G + 112.0 * B) / 255;
            const double Cr = 128 + (112.0 * R - 93.786 * G - 18.214 * B) / 255;
            const size_t At = size_t(Y) * (Video.Width / 2) + X;
            Squares += (Video.Planes[1][At] - Cb) * (Video.Planes[1][At] - Cb);
            Squares += (Video.Planes[2][At] - Cr) * (Video.Planes[2][At] - Cr);
        }
    return PsnrOf(Squares, int64_t(Video.Width) * Video.Height * 3 / 2);
}

// The peak signal-to-noise ratio of a picture's drawing area in RGB, as FFmpeg's conversion plays it back,
// against the engine's frame, over the three channels: what the encoder and 4:2:0 lost together.
double PsnrOfRgb(const TVideo& Video, const TDirectDrawSurface& Frame) {
    double Squares = 0;
    for (int32_t Y = 0; Y < Frame.Height(); ++Y)
        for (int32_t X = 0; X < Frame.Width(); ++X) {
            const uint32_t Seen = Video.Pixels[size_t(Y) * Video.Width + X], Wanted = Frame.Pixel(X, Y);
            for (const int Shift : {0, 8, 16}) {
                const double D = double(Seen >> Shift & 0xFF) - double(Wanted >> Shift & 0xFF);
                Squares += D * D;
            }
        }
    return PsnrOf(Squares, int64_t(3) * Frame.Width() * Frame.Height());
}

// The largest mean difference of a channel of the padding, the column and row beyond the drawing area's
// odd sides, from the background's. They share their chroma with the area's last column and row, so a
// letter at the edge tints them a little.
double PaddingError(const TVideo& Video, const TDirectDrawSurface& Frame, uint32_t Background) {
    double Largest = 0;
    for (const int Shift : {0, 8, 16}) {
        double Sum = 0;
        int64_t Count = 0;
        for (int Y = 0; Y < Video.Height; ++Y)
            for (int X = 0; X < Video.Width; ++X) {
                if (X < Frame.Width() && Y < Frame.Height()) continue;
                Sum += double(Video.Pixels[size_t(Y) * Video.Width + X] >> Shift & 0xFF);
                ++Count;
            }
        if (Count)
            Largest = std::max(Largest, std::abs(Sum / double(Count) - double(Background >> Shift & 0xFF)));
    }
    return Largest;
}

struct TVideoCase {
    const char* Name;
    const char* Output;
    AVCodecID Codec;
    int64_t Ticks; // a second of the container's clock; 0 for one tick a picture
    double Rate;
    QStringList Extra;       // more options
    bool BuiltIn = false;    // the built-in scene instead of the test scene
    const char* Canvas = ""; // canvas keys put before the test scene's lines
    friend std::ostream& operator<<(std::ostream& Out, const TVideoCase& C) { return Out << C.Name; }
};

class Video : public testing::TestWithParam<TVideoCase> {};

// The lowest PSNR of any picture, in dB: players show these files, they are not exact. Against the
// engine's frame in Y'CbCr 4:2:0, what the encoder loses. In RGB, 4:2:0 itself costs strokes one or two
// pixels wide in full colours on black their saturation: the densest frames of the built-in show are
// 35.4 dB even when the encoder loses nothing (x264 lossless), and 34.9 dB as written.
constexpr double LeastPsnrOfPlanes = 38;
constexpr double LeastPsnrOfRgb = 34;

TEST_P(Video, EachPictureIsTheEnginesFrameAtItsExactTime) {
    const TVideoCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    const std::string Text = std::string(C.Canvas) + TestScene;
    WriteFile("scene.toml", std::vector<unsigned char>(Text.begin(), Text.end()));
    QStringList Arguments{C.BuiltIn ? "-" : "scene.toml", "-o", C.Output, "--rate", QString::number(C.Rate)};
    Arguments << C.Extra;
    QProcess Tool;
    Tool.start(QStringLiteral(RENDER_EXE), Arguments);
    ASSERT_TRUE(Tool.waitForFinished(120000));
    ASSERT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
    // The closing summary, and nothing of the libraries'.
    const std::string Errors = Tool.readAllStandardError().toStdString();
    EXPECT_EQ(Errors.rfind("kelvra-render: wrote ", 0), 0u) << Errors;
    EXPECT_EQ(Errors.find('\n'), Errors.size() - 1) << "the libraries say nothing on stderr:\n" << Errors;

    const TScene Scene = C.BuiltIn ? ReadBuiltInScene() : ReadScene("scene.toml");
    Stage::TStage Stage(Scene, C.Rate);
    const int FramesAt = int(C.Extra.indexOf("--frames"));
    const int64_t Frames =
        FramesAt >= 0 ? C.Extra[FramesAt + 1].toLongLong() : Stage::DefaultLength(Stage, Stage::DefaultSeed);
    const int FpsAt = int(C.Extra.indexOf("--fps"));
    const double Fps = FpsAt >= 0 ? C.Extra[FpsAt + 1].toDouble() : C.Rate;
    const Timing::TSampleClock Clock(C.Rate, Frames, Fps, 1000);

    TVideo File(C.Output);
    ASSERT_TRUE(File.Stream);
    EXPECT_EQ(File.Stream->codecpar->codec_id, C.Codec);
    // An odd side gets one more row or column.
    EXPECT_EQ(File.Width, Stage.Width() + Stage.Width() % 2);
    EXPECT_EQ(File.Height, Stage.Height() + Stage.Height() % 2);
    // A constant frame rate of the pictures a second.
    const AVRational Rate = av_d2q(Fps, 1 << 20);
    EXPECT_EQ(av_cmp_q(File.Stream->avg_frame_rate, Rate), 0)
        << File.Stream->avg_frame_rate.num << "/" << File.Stream->avg_frame_rate.den;

    int64_t K = 0, Lit = 0;
    double LeastOfPlanes = std::numeric_limits<double>::infinity(), LeastOfRgb = LeastOfPlanes;
    Stage.Play(
        Stage::DefaultSeed, Frames,
        [&](int64_t Frame, const TDirectDrawSurface& Back, std::span<const TRect>) {
            if (HasFatalFailure() || K >= Clock.Samples() || Clock.SampleFrame(K + 1) != Frame) return;
            ++K;
            ASSERT_TRUE(File.Next()) << "the file ends at picture " << K;
            EXPECT_EQ(File.Format, AV_PIX_FMT_YUV420P);
            // Picture K is due at (K - 1) / Fps seconds: exactly, or at the first tick of the
            // container's clock not before that.
            const AVRational Due = C.Ticks ? AVRational{int(Timing::Start(K, Fps, C.Ticks)), int(C.Ticks)}
                                           : av_div_q(AVRational{int(K - 1), 1}, Rate);
            ASSERT_EQ(av_cmp_q(File.Time, Due), 0)
                << "picture " << K << " at " << File.Time.num << "/" << File.Time.den << " s";
            const double OfPlanes = PsnrOfPlanes(File, Back, Scene.Background), OfRgb = PsnrOfRgb(File, Back);
            LeastOfPlanes = std::min(LeastOfPlanes, OfPlanes);
            LeastOfRgb = std::min(LeastOfRgb, OfRgb);
            Lit += LitPixels(Back) > 0;
            ASSERT_GE(OfPlanes, LeastPsnrOfPlanes) << "picture " << K << " of frame " << Frame;
            ASSERT_GE(OfRgb, LeastPsnrOfRgb) << "picture " << K << " of frame " << Frame;
            EXPECT_LE(PaddingError(File, Back, Scene.Background), 2) << "the padding is the background";
        });
    EXPECT_EQ(K, Clock.Samples());
    EXPECT_FALSE(File.Next()) << "the file has more pictures than the show";
    EXPECT_GT(Lit, K / 2) << "the show shows nothing: the test proves nothing";
    RecordProperty("least_psnr_of_planes_db", std::to_string(LeastOfPlanes));
    RecordProperty("least_psnr_of_rgb_db", std::to_string(LeastOfRgb));
    std::printf("%s: %lld pictures, least PSNR %.2f dB in Y'CbCr, %.2f dB in RGB\n", C.Name,
                static_cast<long long>(K), LeastOfPlanes, LeastOfRgb);
}

// clang-format off
const TVideoCase VideoCases[] = {
    {"Mp4", "show.mp4", AV_CODEC_ID_H264, 0, 60, {}},
    {"Mp4At144Hz", "show.mp4", AV_CODEC_ID_H264, 0, 144, {}},
    {"Mp4At24PicturesASecond", "SHOW.MP4", AV_CODEC_ID_H264, 0, 60, {"--fps", "24"}},
    {"Mp4OfTheBuiltInShow", "show.mp4", AV_CODEC_ID_H264, 0, 60, {}, true},
    {"WebM", "show.webm", AV_CODEC_ID_VP9, 1000, 60, {}},
    {"WebMAt30Hz", "show.webm", AV_CODEC_ID_VP9, 1000, 30, {}},
    {"Mp4OnAnOddCanvasOfColour", "show.mp4", AV_CODEC_ID_H264, 0, 60, {}, false,
     "width = 401\nheight = 331\nbackground = \"#336699\"\n"},
    {"WebMOnAnOddCanvasOfColour", "show.webm", AV_CODEC_ID_VP9, 1000, 60, {}, false,
     "width = 401\nheight = 331\nbackground = \"#336699\"\n"},
    {"WebMOfTheBuiltInShow", "show.webm", AV_CODEC_ID_VP9, 1000, 60, {}, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Formats, Video, testing::ValuesIn(VideoCases),
                         [](const testing::TestParamInfo<TVideoCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A browser plays an MP4 before it has all of it only when the index (moov) comes before the pictures
// (mdat).
TEST(VideoMp4, HasItsIndexAtTheFront) {
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    QProcess Tool;
    Tool.start(QStringLiteral(RENDER_EXE), {"-o", "show.mp4", "--frames", "120"});
    ASSERT_TRUE(Tool.waitForFinished(120000));
    ASSERT_EQ(Tool.exitCode(), 0);
    std::ifstream In("show.mp4", std::ios::binary);
    const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
    const size_t Index = Bytes.find("moov"), Pictures = Bytes.find("mdat");
    ASSERT_NE(Index, std::string::npos);
    ASSERT_NE(Pictures, std::string::npos);
    EXPECT_LT(Index, Pictures);
}

} // namespace
