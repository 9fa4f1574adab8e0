// Tests of kelvra-render's video work: a soundtrack muxed in, the show laid over footage, ProRes, the
// pictures' size and quality, the closing summary and the refusals. Footage and sound are made here by
// FFmpeg's test sources; every file written is read back through libavformat and its decoders.
#include "MediaSupport.h"         // footage made by test sources, files read back
#include "support/TestSupport.h"  // the scratch directory and written files
#include "tools/render/Stage.h"   // the engine's frames, played as the tool plays them
#include "tools/render/Writers.h" // Over: a transparent show's pixel put over a colour

#include <gtest/gtest.h> // the test framework

#include <QProcess> // runs the tool

#include <signal.h> // SIGTERM mid-way

#include <chrono>     // the wait for the output to be opened
#include <cmath>      // PSNR
#include <filesystem> // the scratch folder
#include <fstream>    // a file that is no media
#include <iterator>   // a file read whole
#include <limits>     // the PSNR of an exact picture
#include <regex>      // the summary's line
#include <set>        // the files in a folder
#include <string>     // names and messages
#include <thread>     // the wait for the output to be opened
#include <vector>     // pixels and cases

namespace {

namespace fs = std::filesystem;

// Lines that fade, drop and grow over one another early in the show, in the shipped strip's colours.
constexpr const char* TestLines = R"(
[[line]]
x = 8
y = 8
text = "Kelvra"
effect = "fade in"
then = "fade out"
at = 0

[[line]]
x = 40
y = 60
text = "Эффект"
effect = "drop in"
then = "random hide"
at = 0.2

[[line]]
x = 100
y = 150
text = "va ab"
effect = "grow in"
at = 0.1
)";

struct TRun {
    int Status = -1;
    std::string Errors;
};

TRun RunTool(const QStringList& Arguments) {
    QProcess Tool;
    Tool.start(QStringLiteral(RENDER_EXE), Arguments);
    EXPECT_TRUE(Tool.waitForFinished(240000)) << "kelvra-render did not finish";
    return {Tool.exitStatus() == QProcess::NormalExit ? Tool.exitCode() : -1,
            Tool.readAllStandardError().toStdString()};
}

void WriteText(const fs::path& Path, const std::string& Text) {
    WriteFile(Path, std::vector<unsigned char>(Text.begin(), Text.end()));
}

std::set<std::string> FilesIn(const fs::path& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder)) Names.insert(Entry.path().filename().string());
    return Names;
}

const TStreamInfo* StreamOf(const std::vector<TStreamInfo>& Streams, AVMediaType Type) {
    for (const TStreamInfo& S : Streams)
        if (S.Type == Type) return &S;
    return nullptr;
}

// The first packets of a file's sound stream, byte for byte: a copied sound has its source's.
std::vector<std::string> FirstSoundPackets(const fs::path& Path, int Count) {
    std::vector<std::string> Packets;
    AVFormatContext* Opened = nullptr;
    if (avformat_open_input(&Opened, Path.c_str(), nullptr, nullptr) != 0) return Packets;
    avformat_find_stream_info(Opened, nullptr);
    const int Sound = av_find_best_stream(Opened, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket* Packet = av_packet_alloc();
    while (int(Packets.size()) < Count && av_read_frame(Opened, Packet) >= 0) {
        if (Packet->stream_index == Sound)
            Packets.emplace_back(reinterpret_cast<const char*>(Packet->data), size_t(Packet->size));
        av_packet_unref(Packet);
    }
    av_packet_free(&Packet);
    avformat_close_input(&Opened);
    return Packets;
}

double Psnr(double Squares, double Samples) {
    return Squares == 0 ? std::numeric_limits<double>::infinity()
                        : 10 * std::log10(255.0 * 255.0 * Samples / Squares);
}

// The squared difference of the luma (BT.601) of two 0x..RRGGBB pixels, times three: on a letter's
// strokes one or two pixels wide, 4:2:0 and 4:2:2 share the chroma with the footage beside them, but the
// luma is each pixel's own.
double LumaSquares(uint32_t A, uint32_t B) {
    const auto Luma = [](uint32_t P) {
        return 0.299 * double(P >> 16 & 0xFF) + 0.587 * double(P >> 8 & 0xFF) + 0.114 * double(P & 0xFF);
    };
    const double D = Luma(A) - Luma(B);
    return 3 * D * D;
}

// The squared differences of the three channels of two 0x..RRGGBB pixels.
double Squares(uint32_t A, uint32_t B) {
    double Sum = 0;
    for (const int Shift : {0, 8, 16}) {
        const double D = double(A >> Shift & 0xFF) - double(B >> Shift & 0xFF);
        Sum += D * D;
    }
    return Sum;
}

// ---------------------------------------------------------------------------------------------------
// A soundtrack: copied when the container takes it, else encoded; cut or padded to the pictures.

struct TSoundCase {
    const char* Name;
    const char* Sound;   // the file made
    TMediaRecipe Recipe; // how
    double Seconds;      // the sound's own length
    const char* Output;
    AVCodecID Codec; // of the output's sound
    bool Copied;
    friend std::ostream& operator<<(std::ostream& Out, const TSoundCase& C) { return Out << C.Name; }
};

class Soundtrack : public testing::TestWithParam<TSoundCase> {};

// Pictures 3 s long at 30 a second: the sound starts with them and ends within one picture of them,
// loud while the source lasts and silent after.
TEST_P(Soundtrack, StartsAndEndsWithThePictures) {
    const TSoundCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    MakeMedia(C.Sound, C.Recipe);
    ASSERT_FALSE(HasFatalFailure());
    constexpr double Rate = 30, Length = 3;
    const TRun Tool = RunTool({"-o", C.Output, "--audio", C.Sound, "--rate", "30", "--frames", "90"});
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;

    const std::vector<TStreamInfo> Streams = ReadMedia(C.Output);
    ASSERT_EQ(Streams.size(), 2u) << "a picture and a sound stream";
    const TStreamInfo *Picture = StreamOf(Streams, AVMEDIA_TYPE_VIDEO),
                      *Sound = StreamOf(Streams, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(Picture && Sound);
    EXPECT_EQ(Sound->Codec, C.Codec);
    EXPECT_EQ(Picture->Pictures, 90);
    EXPECT_NEAR(Picture->Start, 0, 1e-3);
    EXPECT_NEAR(Sound->Start, Picture->Start, 1e-3) << "sound and picture start together";
    EXPECT_NEAR(Picture->Length, Length, 1e-3);
    EXPECT_NEAR(Sound->Length, Picture->Length, 1 / Rate) << "they end within a picture of each other";
    const double Heard = std::min(C.Seconds, Length);
    EXPECT_GT(Loudness(Sound->Samples, Sound->SampleRate, 0.1, Heard - 0.1), 0.05) << "the tone is heard";
    if (C.Seconds < Length) {
        EXPECT_LT(Loudness(Sound->Samples, Sound->SampleRate, C.Seconds + 0.05, Length), 1e-3)
            << "silence after the sound's end";
    }
    const std::vector<std::string> Written = FirstSoundPackets(C.Output, 5),
                                   Source = FirstSoundPackets(C.Sound, 5);
    ASSERT_EQ(Written.size(), 5u);
    EXPECT_EQ(Written == Source, C.Copied) << (C.Copied ? "copied packets are the source's" : "encoded anew");
}

const TMediaRecipe Tone2sWav{"", "", "sine=frequency=440:duration=2", "pcm_s16le"};
const TMediaRecipe Tone4sAac{"", "", "sine=frequency=440:duration=4:sample_rate=44100", "aac"};
const TMediaRecipe Tone1sAac{"", "", "sine=frequency=440:duration=1:sample_rate=44100", "aac"};
const TMediaRecipe Tone4sOpus{"", "", "sine=frequency=440:duration=4", "libopus"};
const TMediaRecipe Tone4sFlac{"", "", "sine=frequency=440:duration=4", "flac"};

// clang-format off
const TSoundCase SoundCases[] = {
    {"ShortWavIntoMp4IsPaddedAac", "tone.wav", Tone2sWav, 2, "show.mp4", AV_CODEC_ID_AAC, false},
    {"LongAacIntoMp4IsCopiedAndCut", "tone.m4a", Tone4sAac, 4, "show.mp4", AV_CODEC_ID_AAC, true},
    {"ShortAacIntoMovIsPaddedAac", "tone.m4a", Tone1sAac, 1, "show.mov", AV_CODEC_ID_AAC, false},
    {"LongOpusIntoWebMIsCopiedAndCut", "tone.ogg", Tone4sOpus, 4, "show.webm", AV_CODEC_ID_OPUS, true},
    {"AacIntoWebMIsOpus", "tone.m4a", Tone4sAac, 4, "show.webm", AV_CODEC_ID_OPUS, false},
    {"ShortWavIntoWebMIsPaddedOpus", "tone.wav", Tone2sWav, 2, "show.webm", AV_CODEC_ID_OPUS, false},
    // Codecs the containers list but their muxers refuse at the start, FLAC in MP4 as experimental and
    // FLAC and Opus in MOV as MP4's only: before, "cannot write: Experimental feature" or "Invalid argument".
    {"FlacIntoMp4IsAac", "tone.flac", Tone4sFlac, 4, "show.mp4", AV_CODEC_ID_AAC, false},
    {"FlacIntoMovIsAac", "tone.flac", Tone4sFlac, 4, "show.mov", AV_CODEC_ID_AAC, false},
    {"OpusIntoMovIsAac", "tone.ogg", Tone4sOpus, 4, "show.mov", AV_CODEC_ID_AAC, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Formats, Soundtrack, testing::ValuesIn(SoundCases),
                         [](const testing::TestParamInfo<TSoundCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// ---------------------------------------------------------------------------------------------------
// Over footage: the video's size, rate, length and sound; the show's coverage over its pictures.

struct TOverCase {
    const char* Name;
    const char* Output;
    AVCodecID Codec;
    const char* Canvas = "";               // canvas keys before the test lines
    QStringList Extra = {};                // more options
    int ShowWidth = 320, ShowHeight = 240; // where the show lies, at the top left
    AVCodecID SoundCodec = AV_CODEC_ID_AAC;
    bool SoundReplaced = false; // --audio tone.wav (2 s of 880 Hz) in place of the footage's
    double LeastPsnr = 30;
    int ShowRate = 25; // the show's frames a second (--rate), a multiple of the footage's
    friend std::ostream& operator<<(std::ostream& Out, const TOverCase& C) { return Out << C.Name; }
};

class OverFootage : public testing::TestWithParam<TOverCase> {};

// Footage of 320 × 240 at 25 pictures a second, 2 s with a tone: each picture written is the footage's
// picture with the engine's transparent frame laid over it (text pixels the show's colour, the rest the
// footage's own), and the file keeps the footage's size, rate, length and sound.
TEST_P(OverFootage, IsTheShowLaidOverEachPictureOfTheVideo) {
    const TOverCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    MakeMedia("footage.mp4", {"testsrc2=size=320x240:rate=25:duration=2", "libx264",
                              "sine=frequency=440:duration=2", "aac"});
    ASSERT_FALSE(HasFatalFailure());
    if (C.SoundReplaced) MakeMedia("tone.wav", {"", "", "sine=frequency=880:duration=2", "pcm_s16le"});
    WriteText("scene.toml", std::string(C.Canvas) + TestLines);
    QStringList Arguments{"scene.toml", "-o", C.Output, "--over", "footage.mp4"};
    if (C.SoundReplaced)
        Arguments << "--audio"
                  << "tone.wav";
    Arguments << C.Extra;
    const TRun Tool = RunTool(Arguments);
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;

    // The footage's own pictures, and the engine's transparent frames at its rate.
    std::vector<std::vector<uint32_t>> Footage;
    ReadMedia("footage.mp4",
              [&](int64_t, const std::vector<uint32_t>& Pixels) { Footage.push_back(Pixels); });
    ASSERT_EQ(Footage.size(), 50u);
    TScene Scene = ReadScene("scene.toml");
    Scene.Width = C.ShowWidth;
    Scene.Height = C.ShowHeight;
    std::vector<std::vector<uint32_t>> Show;
    // Picture K shows the show's frame at its time.
    const int Step = C.ShowRate / 25;
    Stage::TStage Transparent(Scene, C.ShowRate, true);
    Transparent.Play(Stage::DefaultSeed, 50 * Step,
                     [&](int64_t Frame, const TDirectDrawSurface& Back, std::span<const TRect>) {
                         if ((Frame - 1) % Step == 0)
                             Show.emplace_back(Back.Bits(),
                                               Back.Bits() + size_t(Back.Width()) * Back.Height());
                     });

    int64_t TextPixels = 0, FootagePixels = 0;
    double TextSquares = 0, FootageSquares = 0, AllSquares = 0,
           Least = std::numeric_limits<double>::infinity();
    const std::vector<TStreamInfo> Streams =
        ReadMedia(C.Output, [&](int64_t K, const std::vector<uint32_t>& Pixels) {
            if (K >= 50) return;
            double PictureSquares = 0;
            for (int Y = 0; Y < 240; ++Y)
                for (int X = 0; X < 320; ++X) {
                    const uint32_t Ground = Footage[K][size_t(Y) * 320 + X] & 0xFFFFFF;
                    const bool OnShow = X < C.ShowWidth && Y < C.ShowHeight;
                    const uint32_t P = OnShow ? Show[K][size_t(Y) * C.ShowWidth + X] : 0xFF000000u;
                    const uint32_t Wanted = Over(P, Ground), Seen = Pixels[size_t(Y) * 320 + X] & 0xFFFFFF;
                    const double S = Squares(Seen, Wanted);
                    PictureSquares += S;
                    if (P >> 24 == 0) {
                        TextSquares += LumaSquares(Seen, Wanted);
                        ++TextPixels;
                    } else if (P >> 24 == 255) {
                        FootageSquares += S;
                        ++FootagePixels;
                    }
                }
            AllSquares += PictureSquares;
            Least = std::min(Least, Psnr(PictureSquares, 3.0 * 320 * 240));
        });
    const TStreamInfo *Picture = StreamOf(Streams, AVMEDIA_TYPE_VIDEO),
                      *Sound = StreamOf(Streams, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(Picture);
    EXPECT_EQ(Picture->Codec, C.Codec);
    EXPECT_EQ(Picture->Width, 320);
    EXPECT_EQ(Picture->Height, 240);
    EXPECT_EQ(av_cmp_q(Picture->Rate, AVRational{25, 1}), 0) << Picture->Rate.num << "/" << Picture->Rate.den;
    EXPECT_EQ(Picture->Pictures, 50);
    EXPECT_NEAR(Picture->Length, 2, 1e-3);
    ASSERT_TRUE(Sound) << "the footage's sound is kept";
    EXPECT_EQ(Sound->Codec, C.SoundCodec);
    EXPECT_NEAR(Sound->Start, Picture->Start, 1e-3);
    EXPECT_NEAR(Sound->Length, Picture->Length, 1.0 / 25);
    EXPECT_GT(Loudness(Sound->Samples, Sound->SampleRate, 0.1, 1.9), 0.05);
    if (C.SoundReplaced) {
        // 880 Hz crosses zero 1760 times a second, the footage's 440 Hz half as often.
        int Crossings = 0;
        const size_t Second = size_t(Sound->SampleRate);
        for (size_t I = 1; I < Second && I < Sound->Samples.size(); ++I)
            Crossings += (Sound->Samples[I - 1] < 0) != (Sound->Samples[I] < 0);
        EXPECT_NEAR(Crossings, 1760, 20) << "the sound is --audio's";
    }
    ASSERT_GT(TextPixels, 1000) << "the show shows too little: the test proves nothing";
    ASSERT_GT(FootagePixels, 1000);
    const double OfText = Psnr(TextSquares, 3.0 * double(TextPixels)),
                 OfFootage = Psnr(FootageSquares, 3.0 * double(FootagePixels));
    std::printf("%s: least PSNR %.2f dB a picture, %.2f dB on the letters' luma, %.2f dB on the footage\n",
                C.Name, Least, OfText, OfFootage);
    EXPECT_GE(Least, C.LeastPsnr);
    EXPECT_GE(OfText, C.LeastPsnr) << "the letters' pixels are the show's (in luma)";
    EXPECT_GE(OfFootage, C.LeastPsnr) << "the pixels beside them are the footage's";
}

// clang-format off
const TOverCase OverCases[] = {
    {"Mp4", "over.mp4", AV_CODEC_ID_H264},
    {"WebM", "over.webm", AV_CODEC_ID_VP9, "", {}, 320, 240, AV_CODEC_ID_OPUS},
    {"Mov", "over.mov", AV_CODEC_ID_PRORES},
    {"SceneOfItsOwnSizeAtTheTopLeft", "over.mp4", AV_CODEC_ID_H264, "width = 200\nheight = 120\n", {}, 200, 120},
    {"TransparentSceneAtAHigherRate", "over.mp4", AV_CODEC_ID_H264, "background = \"transparent\"\n",
     {"--rate", "75"}, 320, 240, AV_CODEC_ID_AAC, false, 30, 75},
    {"AudioReplacesTheFootagesSound", "over.mp4", AV_CODEC_ID_H264, "", {}, 320, 240, AV_CODEC_ID_AAC, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Formats, OverFootage, testing::ValuesIn(OverCases),
                         [](const testing::TestParamInfo<TOverCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// ---------------------------------------------------------------------------------------------------
// ProRes, the pictures' size and quality.

// An opaque show as ProRes 422 HQ, 10 bits a sample: every picture the engine's frame.
TEST(Mov, OpaqueShowIsProRes422HqOfTheEnginesFrames) {
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    WriteText("scene.toml", std::string("width = 320\nheight = 240\nbackground = \"#336699\"\n") + TestLines);
    const TRun Tool = RunTool({"scene.toml", "-o", "show.mov", "--frames", "60"});
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;
    Stage::TStage Stage(ReadScene("scene.toml"), 60);
    Stage::TStagePlay Play(Stage, Stage::DefaultSeed);
    double Least = std::numeric_limits<double>::infinity();
    const std::vector<TStreamInfo> Streams =
        ReadMedia("show.mov", [&](int64_t, const std::vector<uint32_t>& Pixels) {
            ASSERT_TRUE(Play.Next(60));
            double Sum = 0;
            for (int Y = 0; Y < 240; ++Y)
                for (int X = 0; X < 320; ++X)
                    Sum += Squares(Pixels[size_t(Y) * 320 + X], Play.Back().Pixel(X, Y));
            Least = std::min(Least, Psnr(Sum, 3.0 * 320 * 240));
        });
    ASSERT_EQ(Streams.size(), 1u);
    EXPECT_EQ(Streams[0].Codec, AV_CODEC_ID_PRORES);
    EXPECT_EQ(Streams[0].Profile, "HQ");
    EXPECT_EQ(Streams[0].Format, AV_PIX_FMT_YUV422P10LE);
    EXPECT_EQ(Streams[0].Pictures, 60);
    std::printf("ProRes 422 HQ: least PSNR %.2f dB\n", Least);
    EXPECT_GE(Least, 36);
}

struct TSizeCase {
    const char* Name;
    const char* Output;
    AVCodecID Codec;
    friend std::ostream& operator<<(std::ostream& Out, const TSizeCase& C) { return Out << C.Name; }
};

class VideoSize : public testing::TestWithParam<TSizeCase> {};

// --size 640x480 of a 320 × 240 canvas: the pictures are that size, each the engine's frame doubled.
TEST_P(VideoSize, ScalesThePictures) {
    const TSizeCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    WriteText("scene.toml", std::string("width = 320\nheight = 240\nbackground = \"#336699\"\n") + TestLines);
    const TRun Tool = RunTool({"scene.toml", "-o", C.Output, "--frames", "40", "--size", "640x480"});
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;
    Stage::TStage Stage(ReadScene("scene.toml"), 60);
    Stage::TStagePlay Play(Stage, Stage::DefaultSeed);
    double Least = std::numeric_limits<double>::infinity();
    const std::vector<TStreamInfo> Streams =
        ReadMedia(C.Output, [&](int64_t, const std::vector<uint32_t>& Pixels) {
            ASSERT_TRUE(Play.Next(40));
            double Sum = 0;
            // The mean of each 2 × 2 block against the engine's pixel: scaling smooths edges within a block.
            for (int Y = 0; Y < 240; ++Y)
                for (int X = 0; X < 320; ++X) {
                    uint32_t Mean = 0;
                    for (const int Shift : {0, 8, 16}) {
                        uint32_t S = 0;
                        for (int I = 0; I < 4; ++I)
                            S += Pixels[size_t(2 * Y + I / 2) * 640 + 2 * X + I % 2] >> Shift & 0xFF;
                        Mean |= ((S + 2) / 4) << Shift;
                    }
                    Sum += Squares(Mean, Play.Back().Pixel(X, Y));
                }
            Least = std::min(Least, Psnr(Sum, 3.0 * 320 * 240));
        });
    ASSERT_EQ(Streams.size(), 1u);
    EXPECT_EQ(Streams[0].Codec, C.Codec);
    EXPECT_EQ(Streams[0].Width, 640);
    EXPECT_EQ(Streams[0].Height, 480);
    EXPECT_EQ(Streams[0].Pictures, 40);
    std::printf("%s at 640 x 480: least PSNR %.2f dB\n", C.Name, Least);
    EXPECT_GE(Least, 25);
}

const TSizeCase SizeCases[] = {
    {"Mp4", "show.mp4", AV_CODEC_ID_H264},
    {"WebM", "show.webm", AV_CODEC_ID_VP9},
    {"Mov", "show.mov", AV_CODEC_ID_PRORES},
};

INSTANTIATE_TEST_SUITE_P(Formats, VideoSize, testing::ValuesIn(SizeCases),
                         [](const testing::TestParamInfo<TSizeCase>& Info) {
                             return std::string(Info.param.Name);
                         });

class VideoTwice : public testing::TestWithParam<TSizeCase> {};

// The same show, sound and footage make the same file, byte for byte.
TEST_P(VideoTwice, IsTheSameFileByteForByte) {
    const TSizeCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    MakeMedia("footage.mp4",
              {"testsrc2=size=320x240:rate=25:duration=1", "libx264", "sine=duration=1", "aac"});
    MakeMedia("tone.wav", {"", "", "sine=duration=1", "pcm_s16le"});
    ASSERT_FALSE(HasFatalFailure());
    WriteText("scene.toml", TestLines);
    std::string Bytes[2];
    for (const int I : {0, 1}) {
        const TRun Tool =
            RunTool({"scene.toml", "-o", C.Output, "--over", "footage.mp4", "--audio", "tone.wav"});
        ASSERT_EQ(Tool.Status, 0) << Tool.Errors;
        std::ifstream In(C.Output, std::ios::binary);
        Bytes[I].assign(std::istreambuf_iterator<char>(In), {});
    }
    EXPECT_GT(Bytes[0].size(), 1000u);
    EXPECT_TRUE(Bytes[0] == Bytes[1]) << "the two runs' files differ";
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoTwice, testing::ValuesIn(SizeCases),
                         [](const testing::TestParamInfo<TSizeCase>& Info) {
                             return std::string(Info.param.Name);
                         });

struct TQualityCase {
    const char* Name;
    const char* Output;
    const char *Best, *Worst; // --quality values
    friend std::ostream& operator<<(std::ostream& Out, const TQualityCase& C) { return Out << C.Name; }
};

class VideoQuality : public testing::TestWithParam<TQualityCase> {};

// The encoder's best quality number gives a larger file whose pictures are nearer the engine's than its
// worst.
TEST_P(VideoQuality, TheBestNumberKeepsMoreThanTheWorst) {
    const TQualityCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    WriteText("scene.toml", std::string("width = 320\nheight = 240\nbackground = \"#336699\"\n") + TestLines);
    double Error[2] = {};
    uintmax_t Size[2] = {};
    for (const int I : {0, 1}) {
        const std::string Name = std::to_string(I) + C.Output;
        const TRun Tool = RunTool({"scene.toml", "-o", QString::fromStdString(Name), "--frames", "30",
                                   "--quality", I == 0 ? C.Best : C.Worst});
        ASSERT_EQ(Tool.Status, 0) << Tool.Errors;
        Size[I] = fs::file_size(Name);
        Stage::TStage Stage(ReadScene("scene.toml"), 60);
        Stage::TStagePlay Play(Stage, Stage::DefaultSeed);
        ReadMedia(Name, [&](int64_t, const std::vector<uint32_t>& Pixels) {
            ASSERT_TRUE(Play.Next(30));
            for (int Y = 0; Y < 240; ++Y)
                for (int X = 0; X < 320; ++X)
                    Error[I] += Squares(Pixels[size_t(Y) * 320 + X], Play.Back().Pixel(X, Y));
        });
    }
    EXPECT_GT(Size[0], Size[1]);
    EXPECT_LT(Error[0], Error[1]);
}

const TQualityCase QualityCases[] = {
    {"Mp4", "show.mp4", "0", "51"},
    {"WebM", "show.webm", "0", "63"},
    {"Mov", "show.mov", "1", "64"},
};

INSTANTIATE_TEST_SUITE_P(Formats, VideoQuality, testing::ValuesIn(QualityCases),
                         [](const testing::TestParamInfo<TQualityCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// ---------------------------------------------------------------------------------------------------
// The summary, the refusals, a run ended by a signal.

// On a pipe, not a terminal, a run ends with one line: the file, its pictures, length and size, and the
// seconds taken.
TEST(RenderSummary, IsOneLineOnStderrEvenOffATerminal) {
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    const TRun Tool = RunTool({"-o", "show.mp4", "--frames", "150", "--rate", "60"});
    ASSERT_EQ(Tool.Status, 0) << Tool.Errors;
    std::smatch Match;
    ASSERT_TRUE(
        std::regex_match(Tool.Errors, Match,
                         std::regex("kelvra-render: wrote show\\.mp4: 150 frames, 2\\.50 s, ([0-9.]+) kB, "
                                    "in [0-9]+\\.[0-9][0-9] s\n")))
        << Tool.Errors;
    EXPECT_NEAR(std::stod(Match[1]), double(fs::file_size("show.mp4")) / 1000, 0.5);
}

struct TRefusalCase {
    const char* Name;
    QStringList Arguments;
    int Status;
    const char* Message; // found in stderr
    friend std::ostream& operator<<(std::ostream& Out, const TRefusalCase& C) { return Out << C.Name; }
};

class VideoRefusal : public testing::TestWithParam<TRefusalCase> {};

// Bad inputs and options: a clear message, status 2, and nothing written.
TEST_P(VideoRefusal, SaysWhyAndLeavesNothing) {
    const TRefusalCase& C = GetParam();
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    MakeMedia("footage.mp4", {"testsrc2=size=160x120:rate=10:duration=1", "libx264", "", ""});
    MakeMedia("tone.wav", {"", "", "sine=duration=1", "pcm_s16le"});
    ASSERT_FALSE(HasFatalFailure());
    WriteText("notes.txt", "this is no sound\n");
    const std::set<std::string> Before = FilesIn(".");
    const TRun Tool = RunTool(C.Arguments);
    EXPECT_EQ(Tool.Status, C.Status);
    EXPECT_NE(Tool.Errors.find(C.Message), std::string::npos) << Tool.Errors;
    EXPECT_EQ(FilesIn("."), Before) << "the run left files behind";
}

// clang-format off
const TRefusalCase RefusalCases[] = {
    {"AudioNotAMediaFile", {"-o", "out.mp4", "--audio", "notes.txt"}, 2,
     "notes.txt: error: not a sound or video file FFmpeg can read"},
    {"AudioMissing", {"-o", "out.mp4", "--audio", "none.wav"}, 2, "none.wav: error: cannot read: No such file"},
    {"AudioWithoutSound", {"-o", "out.mp4", "--audio", "footage.mp4"}, 2, "footage.mp4: error: has no sound stream"},
    {"OverWithoutVideo", {"-o", "out.mp4", "--over", "tone.wav"}, 2, "tone.wav: error: has no video stream"},
    {"OverNotAMediaFile", {"-o", "out.webm", "--over", "notes.txt"}, 2,
     "notes.txt: error: not a sound or video file FFmpeg can read"},
    {"OverAGif", {"-o", "out.gif", "--over", "footage.mp4"}, 2, "--over applies to a video (NAME.mp4"},
    {"OverAWebP", {"-o", "out.webp", "--over", "footage.mp4"}, 2,
     "--over applies to a video (NAME.mp4, NAME.webm or NAME.mov); an animated WebP, a GIF or PNG frames are "
     "not laid over footage"},
    {"AudioIntoPngFrames", {"-o", "frames/", "--audio", "tone.wav"}, 2, "--audio applies to a video"},
    {"OverWithFrames", {"-o", "out.mp4", "--over", "footage.mp4", "--frames", "5"}, 2,
     "--over takes the video's length and rate"},
    {"OverWithTransparent", {"-o", "out.webm", "--over", "footage.mp4", "--transparent"}, 2,
     "--transparent has nothing to leave out"},
    {"OverBelowTheVideosRate", {"-o", "out.mp4", "--over", "footage.mp4", "--rate", "5"}, 2,
     "--rate 5 is below the rate of footage.mp4, 10 pictures a second"},
    {"QualityAboveTheRange", {"-o", "out.mp4", "--quality", "52"}, 2,
     "bad --quality \"52\": expected a whole number from 0 to 51"},
    {"QualityOfProResBelowOne", {"-o", "out.mov", "--quality", "0"}, 2, "from 1 to 64"},
    {"QualityOfAGif", {"-o", "out.gif", "--quality", "10"}, 2,
     "--quality applies to a video (NAME.mp4, NAME.webm or NAME.mov); an animated WebP and PNG frames are "
     "lossless, and a GIF keeps each picture's colours in a palette of its own"},
    {"QualityOfAWebP", {"-o", "out.webp", "--quality", "10"}, 2, "--quality applies to a video (NAME.mp4, "
     "NAME.webm or NAME.mov); an animated WebP and PNG frames are lossless"},
    {"QualityOfPngFrames", {"-o", "frames/", "--quality", "10"}, 2, "frames are lossless"},
    {"SizeOdd", {"-o", "out.mp4", "--size", "641x480"}, 2, "bad --size \"641x480\": expected WxH, two even numbers"},
    {"SizeNotASize", {"-o", "out.mp4", "--size", "big"}, 2, "bad --size \"big\""},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Inputs, VideoRefusal, testing::ValuesIn(RefusalCases),
                         [](const testing::TestParamInfo<TRefusalCase>& Info) {
                             return std::string(Info.param.Name);
                         });

// A run over footage ended by SIGTERM while it writes leaves nothing behind, and ends as the signal ends
// a program. The show is counted at 1,000 Hz over footage of one picture a second, so that the run lasts
// long enough to be caught writing.
TEST(OverFootageInterrupted, LeavesNothingBehind) {
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    MakeMedia("footage.mp4", {"testsrc2=size=320x240:rate=1:duration=600", "libx264", "", ""});
    ASSERT_FALSE(HasFatalFailure());
    const std::set<std::string> Before = FilesIn(".");
    QProcess Tool;
    Tool.start(QStringLiteral(RENDER_EXE), {"-o", "long.mp4", "--over", "footage.mp4", "--rate", "1000"});
    ASSERT_TRUE(Tool.waitForStarted());
    const fs::path Descriptors = "/proc/" + std::to_string(Tool.processId()) + "/fd";
    const std::string Here = fs::current_path().string();
    bool Writing = false;
    for (int I = 0; I < 600 && !Writing; ++I) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::error_code Error;
        for (const fs::directory_entry& Fd : fs::directory_iterator(Descriptors, Error)) {
            const std::string File = fs::read_symlink(Fd.path(), Error).string();
            Writing |= File.rfind(Here + "/", 0) == 0 && File.find("Font.bmp") == std::string::npos &&
                       File.find("footage.mp4") == std::string::npos;
        }
    }
    EXPECT_TRUE(Writing) << "the output was never opened";
    kill(pid_t(Tool.processId()), SIGTERM);
    ASSERT_TRUE(Tool.waitForFinished(60000));
    EXPECT_EQ(Tool.exitStatus(), QProcess::CrashExit) << "it ends as the signal ends a program";
    EXPECT_EQ(FilesIn("."), Before) << "the run left files behind";
}

} // namespace
