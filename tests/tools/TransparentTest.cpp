// Tests of kelvra-render's transparent output: each file decoded by its format's own decoder (libwebp,
// Qt's PNG reader, giflib, FFmpeg with libvpx for VP9's alpha) and put over black, white and a third
// colour is what the engine draws over that colour.
#include "ExportDecoders.h"      // the WebP, PNG and GIF files read back by their decoders
#include "scene/Transparency.h"  // the pixel solved from black and white
#include "support/TestSupport.h" // the scratch directory and written files
#include "tools/render/Stage.h"  // the stages the engine's frames are drawn on
#include "tools/render/Timing.h" // which frame each picture shows

#include <gtest/gtest.h> // the test framework

extern "C" {
#include <libavcodec/avcodec.h>   // the VP9 decoder that reads the alpha
#include <libavformat/avformat.h> // the WebM and MOV demuxers
#include <libavutil/pixdesc.h>    // whether the decoded pictures have alpha
#include <libswscale/swscale.h>   // ProRes's pictures back to RGB with the alpha
}

#include <QProcess> // runs the tool

#include <algorithm>  // std::max of the differences
#include <array>      // the three grounds
#include <cmath>      // the PSNR's logarithm
#include <filesystem> // the scratch folder
#include <limits>     // the PSNR of a picture without error
#include <memory>     // owns the decoders and the stages
#include <string>     // names
#include <vector>     // pixels

namespace {

namespace fs = std::filesystem;

// Fades in and out over one another, a scaled line and a copied one: pixels opaque, partly and wholly
// transparent.
constexpr const char* TestScene = R"(background = "#203040"

[[line]]
x = 16
y = 16
text = "Kelvra"
effect = "fade in"
then = "fade out"
at = 0

[[line]]
x = 40
y = 24
text = "Эффект"
effect = "fade in"
then = "grow away"
at = 0.3

[[line]]
x = 300
y = 200
text = "va ab"
effect = "typewriter"
then = "fade out"
at = 0.1
)";

// The scene's background, which a GIF's shown pixels are put over.
constexpr uint32_t SceneBackground = 0x203040;
// Black, white and a third colour of unequal channels.
constexpr std::array<uint32_t, 3> Grounds{0x000000, 0xFFFFFF, 0x3399CC};

// VP9 with alpha through libvpx's decoder, which FFmpeg hands the alpha plane to: BT.601 studio range
// back to RGB, each pixel's chroma that of its 2 × 2 block.
class TWebM final : public TAnimation {
public:
    explicit TWebM(const fs::path& Path) {
        AVFormatContext* Opened = nullptr;
        EXPECT_EQ(avformat_open_input(&Opened, Path.c_str(), nullptr, nullptr), 0);
        FInput.reset(Opened);
        if (!FInput) return;
        avformat_find_stream_info(FInput.get(), nullptr);
        const AVCodec* Codec = avcodec_find_decoder_by_name("libvpx-vp9");
        av_log_set_level(AV_LOG_ERROR); // not its version on stderr
        EXPECT_TRUE(Codec) << "FFmpeg has no libvpx VP9 decoder";
        if (!Codec) return;
        FDecoder.reset(avcodec_alloc_context3(Codec));
        avcodec_parameters_to_context(FDecoder.get(), FInput->streams[0]->codecpar);
        EXPECT_EQ(avcodec_open2(FDecoder.get(), Codec, nullptr), 0);
        FPacket.reset(av_packet_alloc());
        FFrame.reset(av_frame_alloc());
    }
    bool Next() override {
        if (!FDecoder) return false;
        for (;;) {
            const int Received = avcodec_receive_frame(FDecoder.get(), FFrame.get());
            if (Received == 0) break;
            if (Received == AVERROR_EOF) return false;
            const bool More = av_read_frame(FInput.get(), FPacket.get()) >= 0;
            avcodec_send_packet(FDecoder.get(), More ? FPacket.get() : nullptr);
            av_packet_unref(FPacket.get());
        }
        EXPECT_EQ(FFrame->format, AV_PIX_FMT_YUVA420P) << "the decoded pictures have no alpha";
        if (FFrame->format != AV_PIX_FMT_YUVA420P) return false;
        const auto Clamp = [](double V) { return uint32_t(std::clamp(std::lround(V), 0L, 255L)); };
        for (int Y = 0; Y < CanvasHeight; ++Y)
            for (int X = 0; X < CanvasWidth; ++X) {
                const double L = (FFrame->data[0][Y * FFrame->linesize[0] + X] - 16) * 255.0 / 219;
                const double Cb = (FFrame->data[1][Y / 2 * FFrame->linesize[1] + X / 2] - 128) * 255.0 / 224;
                const double Cr = (FFrame->data[2][Y / 2 * FFrame->linesize[2] + X / 2] - 128) * 255.0 / 224;
                const uint32_t A = FFrame->data[3][Y * FFrame->linesize[3] + X];
                Pixels[size_t(Y) * CanvasWidth + X] = A << 24 | Clamp(L + 1.402 * Cr) << 16 |
                                                      Clamp(L - 0.344136 * Cb - 0.714136 * Cr) << 8 |
                                                      Clamp(L + 1.772 * Cb);
            }
        Start = End++;
        av_frame_unref(FFrame.get());
        return true;
    }

private:
    template <class T, void (*Free)(T**)> struct TFreeRef {
        void operator()(T* Object) const { Free(&Object); }
    };
    struct TCloseInput {
        void operator()(AVFormatContext* Format) const { avformat_close_input(&Format); }
    };
    std::unique_ptr<AVFormatContext, TCloseInput> FInput;
    std::unique_ptr<AVCodecContext, TFreeRef<AVCodecContext, avcodec_free_context>> FDecoder;
    std::unique_ptr<AVPacket, TFreeRef<AVPacket, av_packet_free>> FPacket;
    std::unique_ptr<AVFrame, TFreeRef<AVFrame, av_frame_free>> FFrame;
};

// ProRes 4444 through FFmpeg's decoder, which gives Y'CbCr 4:4:4 with alpha at 12 bits, and swscale back
// to RGB with the alpha (BT.601 studio range).
class TMov final : public TAnimation {
public:
    explicit TMov(const fs::path& Path) {
        AVFormatContext* Opened = nullptr;
        EXPECT_EQ(avformat_open_input(&Opened, Path.c_str(), nullptr, nullptr), 0);
        FInput.reset(Opened);
        if (!FInput) return;
        avformat_find_stream_info(FInput.get(), nullptr);
        const AVCodecParameters* Parameters = FInput->streams[0]->codecpar;
        EXPECT_EQ(Parameters->codec_id, AV_CODEC_ID_PRORES);
        EXPECT_STREQ(avcodec_profile_name(Parameters->codec_id, Parameters->profile), "4444");
        const AVCodec* Codec = avcodec_find_decoder(Parameters->codec_id);
        FDecoder.reset(avcodec_alloc_context3(Codec));
        avcodec_parameters_to_context(FDecoder.get(), Parameters);
        EXPECT_EQ(avcodec_open2(FDecoder.get(), Codec, nullptr), 0);
        FPacket.reset(av_packet_alloc());
        FFrame.reset(av_frame_alloc());
    }
    ~TMov() override { sws_freeContext(FScale); }
    bool Next() override {
        if (!FDecoder) return false;
        for (;;) {
            const int Received = avcodec_receive_frame(FDecoder.get(), FFrame.get());
            if (Received == 0) break;
            if (Received == AVERROR_EOF) return false;
            const bool More = av_read_frame(FInput.get(), FPacket.get()) >= 0;
            avcodec_send_packet(FDecoder.get(), More ? FPacket.get() : nullptr);
            av_packet_unref(FPacket.get());
        }
        const AVPixelFormat Format = AVPixelFormat(FFrame->format);
        EXPECT_TRUE(av_pix_fmt_desc_get(Format)->flags & AV_PIX_FMT_FLAG_ALPHA)
            << "the pictures have no alpha";
        FScale = sws_getCachedContext(FScale, CanvasWidth, CanvasHeight, Format, CanvasWidth, CanvasHeight,
                                      AV_PIX_FMT_BGRA, SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                      nullptr, nullptr, nullptr);
        // Only the canvas: the padding beyond an odd side is left out (4:4:4 crops anywhere).
        const uint8_t* const* From = FFrame->data;
        uint8_t* To[] = {reinterpret_cast<uint8_t*>(Pixels.data())};
        const int Pitch[] = {CanvasWidth * 4};
        EXPECT_EQ(FFrame->width, CanvasWidth + CanvasWidth % 2);
        sws_scale(FScale, From, FFrame->linesize, 0, CanvasHeight, To, Pitch);
        Start = End++;
        av_frame_unref(FFrame.get());
        return true;
    }

private:
    template <class T, void (*Free)(T**)> struct TFreeRef {
        void operator()(T* Object) const { Free(&Object); }
    };
    struct TCloseInput {
        void operator()(AVFormatContext* Format) const { avformat_close_input(&Format); }
    };
    std::unique_ptr<AVFormatContext, TCloseInput> FInput;
    std::unique_ptr<AVCodecContext, TFreeRef<AVCodecContext, avcodec_free_context>> FDecoder;
    std::unique_ptr<AVPacket, TFreeRef<AVPacket, av_packet_free>> FPacket;
    std::unique_ptr<AVFrame, TFreeRef<AVFrame, av_frame_free>> FFrame;
    SwsContext* FScale = nullptr;
};

// A decoded pixel (straight alpha) over Ground, as a page or an editor puts it.
uint32_t Composite(uint32_t Pixel, uint32_t Ground) {
    const uint32_t A = Pixel >> 24;
    uint32_t Out = 0;
    for (const int Shift : {0, 8, 16}) {
        const uint32_t C = Pixel >> Shift & 0xFF, G = Ground >> Shift & 0xFF;
        Out |= ((C * A + G * (255 - A) + 127) / 255) << Shift;
    }
    return Out;
}

int Difference(uint32_t A, uint32_t B) {
    int Largest = 0;
    for (const int Shift : {0, 8, 16})
        Largest = std::max(Largest, std::abs(int(A >> Shift & 0xFF) - int(B >> Shift & 0xFF)));
    return Largest;
}

enum class TKind { WebP, Png, Gif, WebM, Mov };

struct TTransparentCase {
    const char* Name;
    TKind Kind;
    const char* Output;
    int64_t Units; // a second of the file's clock; 0 for one picture a frame
    // The largest difference of a channel, over every ground, of pixels that are opaque in the file and of
    // those that are partly transparent.
    int OpaqueError, PartlyError;
    bool FromScene = false; // the scene's background = "transparent" instead of --transparent
    friend std::ostream& operator<<(std::ostream& Out, const TTransparentCase& C) { return Out << C.Name; }
};

class Transparent : public testing::TestWithParam<TTransparentCase> {};

TEST_P(Transparent, OverAnyGroundIsWhatTheEngineDrawsOverIt) {
    const TTransparentCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    std::string Text = TestScene;
    if (C.FromScene) Text.replace(Text.find("\"#203040\""), 9, "\"transparent\"");
    WriteFile("scene.toml", std::vector<unsigned char>(Text.begin(), Text.end()));
    QStringList Arguments{"scene.toml", "-o", C.Output};
    if (!C.FromScene) Arguments << "--transparent";
    QProcess Tool;
    Tool.start(QStringLiteral(RENDER_EXE), Arguments);
    ASSERT_TRUE(Tool.waitForFinished(120000));
    ASSERT_EQ(Tool.exitCode(), 0) << Tool.readAllStandardError().toStdString();
    // background = "transparent" leaves black as the colour a GIF's shown pixels are put over.
    const uint32_t Background = C.FromScene ? 0 : SceneBackground;

    // The engine's frames over each ground and over the background, side by side.
    const TScene Scene = ReadScene("scene.toml");
    std::vector<std::unique_ptr<Stage::TStage>> Stages;
    for (const uint32_t Ground : {Grounds[0], Grounds[1], Grounds[2], Background}) {
        TScene Over = Scene;
        Over.Background = Ground;
        Stages.push_back(std::make_unique<Stage::TStage>(Over, 60));
    }
    const int64_t Frames = Stage::DefaultLength(*Stages[0], Stage::DefaultSeed);
    std::vector<std::unique_ptr<Stage::TStagePlay>> Plays;
    for (const auto& Stage : Stages)
        Plays.push_back(std::make_unique<Stage::TStagePlay>(*Stage, Stage::DefaultSeed));
    const int64_t Units = C.Kind == TKind::Gif ? 100 : 1000;
    const Timing::TSampleClock Clock(60, Frames, C.Kind == TKind::Gif ? 50 : 60, Units,
                                     C.Kind == TKind::Gif ? 2 : 1);

    std::unique_ptr<TAnimation> File;
    if (C.Kind == TKind::WebP) File = std::make_unique<TWebP>(C.Output);
    if (C.Kind == TKind::Png) File = std::make_unique<TPngFolder>(C.Output, TWritten::Transparent);
    if (C.Kind == TKind::Gif) File = std::make_unique<TGif>(C.Output, TWritten::Transparent);
    if (C.Kind == TKind::WebM) File = std::make_unique<TWebM>(C.Output);
    if (C.Kind == TKind::Mov) File = std::make_unique<TMov>(C.Output);
    // The videos are lossy, their alpha included: held to a PSNR over each ground.
    const bool Lossy = C.Kind == TKind::WebM || C.Kind == TKind::Mov;
    const TAnimation& Picture = *File;
    ASSERT_TRUE(File->Next());
    int OpaqueError = 0, PartlyError = 0;
    int64_t Opaque = 0, Partly = 0, Clear = 0;
    double LeastPsnr = std::numeric_limits<double>::infinity(); // of any picture over any ground
    for (int64_t K = 1; K <= Clock.Samples(); ++K) {
        const int64_t At = C.Kind == TKind::Png || Lossy ? K - 1 : Clock.SampleStart(K);
        while (Picture.End <= At) ASSERT_TRUE(File->Next()) << "the file ends before " << At;
        for (auto& Play : Plays)
            while (Play->Frame() < Clock.SampleFrame(K)) ASSERT_TRUE(Play->Next(Frames));
        std::array<double, Grounds.size()> Squares{};
        for (size_t I = 0; I < Picture.Pixels.size(); ++I) {
            const int32_t X = int32_t(I % CanvasWidth), Y = int32_t(I / CanvasWidth);
            const uint32_t Pixel = Picture.Pixels[I], Alpha = Pixel >> 24;
            if (C.Kind == TKind::Gif) {
                // Shown pixels are put over the background; the others show whatever ground is behind.
                if (Alpha == 255) {
                    OpaqueError = std::max(OpaqueError, Difference(Pixel, Plays[3]->Back().Pixel(X, Y)));
                    ++Opaque;
                } else {
                    for (size_t G = 0; G < Grounds.size(); ++G)
                        ASSERT_EQ(Plays[G]->Back().Pixel(X, Y), Grounds[G])
                            << "(" << X << ", " << Y << ") of frame " << Clock.SampleFrame(K)
                            << " is transparent in the GIF but shows something";
                    ++Clear;
                }
                continue;
            }
            (Alpha == 255 ? Opaque : Alpha == 0 ? Clear : Partly) += 1;
            for (size_t G = 0; G < Grounds.size(); ++G) {
                const uint32_t Seen = Composite(Pixel, Grounds[G]), Wanted = Plays[G]->Back().Pixel(X, Y);
                for (const int Shift : {0, 8, 16}) {
                    const double D = double(Seen >> Shift & 0xFF) - double(Wanted >> Shift & 0xFF);
                    Squares[G] += D * D;
                }
                if (Lossy) continue;
                const int D = Difference(Seen, Wanted);
                int& Error = Alpha == 255 ? OpaqueError : PartlyError;
                Error = std::max(Error, D);
                if (Alpha == 0) {
                    ASSERT_LE(D, C.OpaqueError) << "(" << X << ", " << Y << "): a clear pixel shows";
                }
            }
        }
        for (const double S : Squares)
            if (S > 0)
                LeastPsnr =
                    std::min(LeastPsnr, 10 * std::log10(255.0 * 255 * 3 * double(Picture.Pixels.size()) / S));
    }
    EXPECT_FALSE(File->Next()) << "the file has more pictures than the show";
    if (Lossy) {
        std::printf("%s: least PSNR over black, white and #%06x %.2f dB\n", C.Name, Grounds[2], LeastPsnr);
        EXPECT_GE(LeastPsnr, 38);
        EXPECT_GT(Partly, 0);
        return;
    }
    EXPECT_LE(OpaqueError, C.OpaqueError);
    EXPECT_LE(PartlyError, C.PartlyError);
    // The show has all three kinds of pixel, or the test proves less than it says.
    EXPECT_GT(Opaque, 0);
    EXPECT_GT(Clear, 0);
    if (C.Kind != TKind::Gif) {
        EXPECT_GT(Partly, 0);
    }
    std::printf("%s: largest error %d opaque, %d partly transparent (%lld, %lld and %lld pixels)\n", C.Name,
                OpaqueError, PartlyError, static_cast<long long>(Opaque), static_cast<long long>(Partly),
                static_cast<long long>(Clear));
}

// Opaque and clear pixels are exact in the lossless formats. A partly transparent one is off by the
// rounding of its 8-bit alpha: the engine moves a channel Alpha / 256 of the way and rounds down, a page
// mixes by A / 255 and rounds, so no alpha gives every ground to the level. A GIF's shown pixels are within
// its palette's error and the rounding of their mix with the background. VP9 is lossy, alpha included:
// each picture over each ground within 38 dB PSNR of the engine's frame over it; ProRes 4444 likewise.
// clang-format off
const TTransparentCase TransparentCases[] = {
    {"WebP", TKind::WebP, "show.webp", 1000, 0, 2},
    {"WebPFromTheScene", TKind::WebP, "show.webp", 1000, 0, 2, true},
    {"PngFrames", TKind::Png, "frames/", 0, 0, 2},
    {"Gif", TKind::Gif, "show.gif", 100, 10, 0},
    {"GifFromTheScene", TKind::Gif, "show.gif", 100, 10, 0, true},
    {"WebM", TKind::WebM, "show.webm", 0, 0, 0},
    {"MovProRes4444", TKind::Mov, "show.mov", 0, 0, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Formats, Transparent, testing::ValuesIn(TransparentCases),
                         [](const testing::TestParamInfo<TTransparentCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// The pixel solved from black and white is exact for what the engine draws alone and for nothing drawn,
// and a blend's alpha is how much of the ground is left.
TEST(TransparentPixel, IsSolvedFromBlackAndWhite) {
    EXPECT_EQ(Unmixed(0x102030, 0x102030), 0x102030u) << "a copied pixel is opaque";
    EXPECT_EQ(Unmixed(0x000000, 0xFFFFFF), 0xFF000000u) << "nothing drawn shows nothing";
    // A quarter of 0xC08040: the engine's (s * 64 + d * 192) >> 8 over 0 and over 255.
    const uint32_t Black = (0xC0 * 64 >> 8) << 16 | (0x80 * 64 >> 8) << 8 | (0x40 * 64 >> 8);
    const uint32_t White = ((0xC0 * 64 + 255 * 192) >> 8) << 16 | ((0x80 * 64 + 255 * 192) >> 8) << 8 |
                           ((0x40 * 64 + 255 * 192) >> 8);
    const uint32_t Solved = Unmixed(Black, White);
    EXPECT_NEAR(double(255 - (Solved >> 24)), 64.0, 1.0);
    for (const int Shift : {0, 8, 16})
        EXPECT_NEAR(double(Solved >> Shift & 0xFF), double(0xC08040 >> Shift & 0xFF), 4.0) << Shift;
}

} // namespace
