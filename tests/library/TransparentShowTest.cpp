// A scene with background = "transparent" through the library: every way of taking its frames gives
// kelvra-render's transparent PNG frames of the scene, byte for byte, straight colour with the coverage in A.
#include "kelvra/kelvra.h"   // the C interface under test
#include "kelvra/kelvra.hpp" // the C++ one, for the BGRA order and the canvas

#include "support/TestSupport.h" // the scratch directory

#include <gtest/gtest.h> // the test framework

#include <QImage>   // reads kelvra-render's PNG frames
#include <QProcess> // runs kelvra-render

#include <algorithm>  // std::fill of a buffer the caller draws over
#include <cstdio>     // the frames' names
#include <filesystem> // the shipped strip copied into the scratch directory
#include <fstream>    // the scene files
#include <functional> // each case's way of taking a frame
#include <memory>     // the show, whichever interface holds it
#include <string>     // names
#include <vector>     // frames

namespace {

namespace fs = std::filesystem;

constexpr int Width = 673, Height = 345, Stride = Width * 4;
constexpr uint32_t Seed = 77;

// Letters fading in and out over one another, with random picks that both plays must draw alike:
// opaque, partly and wholly transparent pixels.
constexpr const char* SceneLines = R"(background = "transparent"
[[line]]
x = 16
y = 16
text = "Kelvra"
effect = "random reveal"
then = "fade out"
[[line]]
x = 40
y = 24
text = "Эффект"
effect = "fade in"
then = "grow away"
at = 0.3
)";
// The line the show is given by hand before its first frame; kelvra-render's scene has it at 0 s, which
// adds it at the same point, after the first line.
constexpr int HandX = 300, HandY = 200;
constexpr const char *HandText = "va ab", *HandEffect = "typewriter", *HandThen = "fade out";

// A frame as 0xAARRGGBB from four bytes a pixel, R at offset Red and B at 2 - Red.
std::vector<uint32_t> Words(const uint8_t* Bytes, int RowStride, int Red) {
    std::vector<uint32_t> Result;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            const uint8_t* P = Bytes + size_t(Y) * RowStride + 4 * size_t(X);
            Result.push_back(uint32_t(P[3]) << 24 | uint32_t(P[Red]) << 16 | uint32_t(P[1]) << 8 | P[2 - Red]);
        }
    return Result;
}

// One way of taking a transparent show's frames: the show opened, given the hand line and seeded, and
// each next frame as 0xAARRGGBB.
class TTaker {
public:
    virtual ~TTaker() = default;
    virtual std::vector<uint32_t> Next(int Frame) = 0;
};

class TCTaker : public TTaker {
public:
    // Two: the frames go into two buffers in turn; Repaint: the caller draws over its one buffer first.
    TCTaker(bool Two, bool Repaint) : FTwo(Two), FRepaint(Repaint) {
        FShow = kelvra_show_open_file("scene.toml", nullptr);
        EXPECT_NE(FShow, nullptr) << kelvra_last_error();
        kelvra_show_seed(FShow, Seed);
        EXPECT_EQ(kelvra_show_add_line(FShow, HandX, HandY, HandText, HandEffect, HandThen), 0)
            << kelvra_last_error();
    }
    ~TCTaker() override { kelvra_show_free(FShow); }
    std::vector<uint32_t> Next(int Frame) override {
        std::vector<uint8_t>& Buffer = FTwo && Frame % 2 ? FB : FA;
        if (FRepaint) {
            std::fill(Buffer.begin(), Buffer.end(), uint8_t(0x77));
            kelvra_show_repaint(FShow);
        }
        EXPECT_EQ(kelvra_show_frame(FShow, Buffer.data(), Width, Height, Stride + 8), 0) << kelvra_last_error();
        return Words(Buffer.data(), Stride + 8, 0);
    }

private:
    kelvra_show* FShow = nullptr;
    bool FTwo, FRepaint;
    std::vector<uint8_t> FA = std::vector<uint8_t>(size_t(Stride + 8) * Height),
                         FB = std::vector<uint8_t>(size_t(Stride + 8) * Height);
};

class TCppTaker : public TTaker {
public:
    // Canvas: the frame as Canvas() holds it after a frame drawn in RGBA; else the BGRA bytes.
    explicit TCppTaker(bool Canvas) : FCanvas(Canvas), FShow(kelvra::Show::FromFile("scene.toml")) {
        FShow.Seed(Seed);
        FShow.AddLine(HandX, HandY, HandText, HandEffect, HandThen);
    }
    std::vector<uint32_t> Next(int) override {
        FShow.Frame(FBytes.data(), Width, Height, Stride,
                    FCanvas ? kelvra::PixelOrder::RGBA : kelvra::PixelOrder::BGRA);
        if (FCanvas) return std::vector<uint32_t>(FShow.Canvas(), FShow.Canvas() + size_t(Width) * Height);
        return Words(FBytes.data(), Stride, 2);
    }

private:
    bool FCanvas;
    kelvra::Show FShow;
    std::vector<uint8_t> FBytes = std::vector<uint8_t>(size_t(Stride) * Height);
};

struct TTakeCase {
    const char* Name;
    std::function<std::unique_ptr<TTaker>()> Make;
    friend void PrintTo(const TTakeCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TTakeCase TakeCases[] = {
    {"RgbaIntoOneBuffer", [] { return std::make_unique<TCTaker>(false, false); }},
    {"RgbaIntoTwoBuffersInTurn", [] { return std::make_unique<TCTaker>(true, false); }},
    {"RgbaRepaintedAfterTheCallerDrewOverIt", [] { return std::make_unique<TCTaker>(false, true); }},
    {"BgraIntoOneBuffer", [] { return std::make_unique<TCppTaker>(false); }},
    {"Canvas", [] { return std::make_unique<TCppTaker>(true); }},
};

class TransparentShow : public testing::TestWithParam<TTakeCase> {};

TEST_P(TransparentShow, GivesKelvraRendersTransparentPngFrames) {
    const TScratchDir Scratch;
    fs::copy_file(KELVRA_FONT_BMP, "Font.bmp");
    std::ofstream("scene.toml") << SceneLines;
    std::ofstream("render.toml") << SceneLines << "[[line]]\nx = " << HandX << "\ny = " << HandY << "\ntext = \""
                                 << HandText << "\"\neffect = \"" << HandEffect << "\"\nthen = \"" << HandThen
                                 << "\"\nat = 0\n";
    QProcess Render;
    Render.start(QStringLiteral(RENDER_EXE),
                 {"render.toml", "-o", "frames/", "--seed", QString::number(Seed)});
    ASSERT_TRUE(Render.waitForFinished(120000));
    ASSERT_EQ(Render.exitCode(), 0) << Render.readAllStandardError().toStdString();

    const std::unique_ptr<TTaker> Taker = GetParam().Make();
    int64_t Opaque = 0, Partly = 0, Clear = 0;
    int Frame = 1;
    for (;; ++Frame) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "frames/frame_%05d.png", Frame);
        if (!fs::exists(Name)) break;
        const QImage Read(QString::fromLatin1(Name));
        ASSERT_TRUE(Read.hasAlphaChannel()) << Name;
        const QImage Png = Read.convertToFormat(QImage::Format_ARGB32);
        const std::vector<uint32_t> Taken = Taker->Next(Frame);
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X) {
                const uint32_t Wanted = Png.pixel(X, Y), Got = Taken[size_t(Y) * Width + X];
                ASSERT_EQ(Got, Wanted) << std::hex << "(" << std::dec << X << ", " << Y << ") of frame " << Frame;
                const uint32_t A = Got >> 24;
                (A == 255 ? Opaque : A == 0 ? Clear : Partly) += 1;
            }
    }
    EXPECT_GT(Frame, 100) << "kelvra-render wrote the show's frames";
    // The show has all three kinds of pixel, or the test proves less than it says.
    EXPECT_GT(Opaque, 0);
    EXPECT_GT(Partly, 0);
    EXPECT_GT(Clear, 0);
}

INSTANTIATE_TEST_SUITE_P(Takes, TransparentShow, testing::ValuesIn(TakeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
