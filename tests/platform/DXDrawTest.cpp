// The drawing component on screens of any density, and shown smaller than its area, as a canvas larger than
// the screen is: each ctest entry runs one row under its QT_SCALE_FACTOR.
#include "platform/widgets/DXDraw.h"

#include <QBackingStore>   // what the offscreen platform's screen shows: the window's backing store
#include <QGuiApplication> // which platform the test runs on
#include <QPixmap>         // the pictures compared
#include <QScreen>         // what an X server's screen shows
#include <QTest>           // waits for the widget to be shown

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::clamp, std::min
#include <cmath>     // the reference's floating-point sampling
#include <cstdint>   // pixel values
#include <cstdlib>   // std::abs
#include <ostream>   // readable row names
#include <string>    // row names

namespace {

struct TCase {
    const char* Name;
    qreal Ratio;  // the device pixel ratio the row is run at
    QSize Device; // the drawing area in device pixels
    bool Blends;  // whether some device pixels are blends of two surface pixels, or all are copies
    // The drawing area's size, the built-in window's unless a row says otherwise, and the size the
    // component is shown at, the area's own where empty.
    QSize Area = {673, 345};
    QSize Shown = {};
    friend void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TCase Cases[] = {
    {"One", 1.0, {673, 345}, false},         {"OneAndAQuarter", 1.25, {841, 431}, true},
    {"OneAndAHalf", 1.5, {1010, 518}, true}, {"OneAndThreeQuarters", 1.75, {1178, 604}, true},
    {"Double", 2.0, {1346, 690}, false},     {"TwoAndAHalf", 2.5, {1683, 863}, true},
    {"Triple", 3.0, {2019, 1035}, false},
    // A 1280 × 720 canvas fitted into 748 × 420 on a screen too small for it: filtered down, every
    // device pixel a blend of two neighbours each way at most, no wider smear.
    {"FittedOne", 1.0, {748, 420}, true, {1280, 720}, {748, 420}},
    // And on a screen of ratio 2: 1496 × 840 device pixels, enlarged by 2 first and filtered down.
    {"FittedDouble", 2.0, {1496, 840}, true, {1280, 720}, {748, 420}},
};

// Device pixels per surface pixel in whole numbers, as the component enlarges by before it filters:
// the smaller of the two axes' ratios, rounded up.
int32_t WholeOf(const TCase& C) {
    const double PerPixel = std::min(double(C.Device.width()) / C.Area.width(),
                                     double(C.Device.height()) / C.Area.height());
    return std::max(1, static_cast<int32_t>(std::ceil(PerPixel - 1e-9)));
}

// A colour for every pixel of the surface, none of them black, and neighbours far apart in every
// channel: a device pixel that samples the wrong surface pixel is far off the right one.
constexpr uint32_t PatternPixel(int32_t X, int32_t Y, QSize) {
    uint32_t H = uint32_t(X) * 0x9E3779B1u ^ uint32_t(Y) * 0x85EBCA77u;
    H ^= H >> 15;
    H *= 0x2C1B3C6Du;
    H ^= H >> 13;
    return (H & 0xFFFFFFu) | 0x010101u;
}

// One device pixel of an axis, as sharp bilinear scaling defines it: the surface pixels A and B that
// its centre falls between, in the picture enlarged by whole pixels, and how far it is from A to B.
struct TSample {
    int32_t A, B;
    double W;
};
TSample SampleOf(int32_t Device, int32_t Surface, int32_t DeviceSize, int32_t Whole) {
    const int32_t Enlarged = Whole * Surface;
    // Rounded to a millionth, so that a centre that falls on a pixel exactly is not read as a hair off.
    const double U =
        std::round(std::clamp((Device + 0.5) * Enlarged / DeviceSize - 0.5, 0.0, Enlarged - 1.0) * 1e6) / 1e6;
    const auto I = static_cast<int32_t>(std::floor(U));
    const int32_t A = I / Whole, B = std::min(I + 1, Enlarged - 1) / Whole;
    // Two replicated pixels of one surface pixel: a copy of it, however far between them the centre is.
    return {A, B, A == B ? 0.0 : U - I};
}

// The channel of pixel P that Shift selects.
int32_t Channel(uint32_t P, int32_t Shift) { return static_cast<int32_t>(P >> Shift & 0xFFu); }

// The device pixels of Shown, the drawing area's picture, that do not show the surface as case C fills
// the area with it: pixels that copy one surface pixel exactly, blends within 2 of each channel's exact
// blend. Alpha must be opaque where Opaque is set. Counts the pixels that blend into Blended.
using TPixelOf = uint32_t (*)(int32_t X, int32_t Y, QSize Area);
int64_t WrongPixels(const QImage& Shown, const TCase& C, bool Opaque, TPixelOf PixelOf, int64_t& Blended) {
    const int32_t Whole = WholeOf(C);
    const auto Pixel = [&](int32_t X, int32_t Y) { return PixelOf(X, Y, C.Area); };
    int64_t Wrong = 0;
    Blended = 0;
    for (int32_t Y = 0; Y < C.Device.height(); ++Y) {
        const TSample Row = SampleOf(Y, C.Area.height(), C.Device.height(), Whole);
        const auto* Line = reinterpret_cast<const uint32_t*>(Shown.constScanLine(Y));
        for (int32_t X = 0; X < C.Device.width(); ++X) {
            const TSample Col = SampleOf(X, C.Area.width(), C.Device.width(), Whole);
            const bool Copy = (Row.W == 0 || Row.A == Row.B) && (Col.W == 0 || Col.A == Col.B);
            Blended += !Copy;
            bool Right = !Opaque || Line[X] >> 24 == 0xFFu;
            for (const int32_t Shift : {0, 8, 16}) {
                auto Mix = [&](int32_t Y0) {
                    return (1 - Col.W) * Channel(Pixel(Col.A, Y0), Shift) +
                           Col.W * Channel(Pixel(Col.B, Y0), Shift);
                };
                const double Exact = (1 - Row.W) * Mix(Row.A) + Row.W * Mix(Row.B);
                const double Off = std::abs(Channel(Line[X], Shift) - Exact);
                Right = Right && (Copy ? Off == 0 : Off <= 2);
            }
            if (!Right && Wrong++ == 0)
                ADD_FAILURE() << "first wrong device pixel (" << X << ", " << Y << "): " << std::hex
                              << Line[X];
        }
    }
    return Wrong;
}

// The pattern with a few pixels changed: the corners, the centre and a small block.
uint32_t ChangedPixel(int32_t X, int32_t Y, QSize Area) {
    const bool Changed = (X == 0 && Y == 0) || (X == Area.width() - 1 && Y == Area.height() - 1) ||
                         (X == Area.width() / 2 && Y == Area.height() / 2) ||
                         (X >= 300 && X < 305 && Y >= 100 && Y < 104);
    return Changed ? PatternPixel(Y, X, Area) : PatternPixel(X, Y, Area);
}

void DrawPattern(TDXDraw& Draw, TPixelOf PixelOf) {
    const QSize Area(Draw.AreaWidth(), Draw.AreaHeight());
    for (int32_t Y = 0; Y < Area.height(); ++Y)
        for (int32_t X = 0; X < Area.width(); ++X)
            if (const uint32_t Pixel = PixelOf(X, Y, Area); Draw.Surface().Pixel(X, Y) != Pixel)
                Draw.Surface().SetPixel(X, Y, Pixel);
}

// What the screen shows of the widget, in device pixels: under the offscreen platform the window's
// backing store, as it was written; on an X server what the server holds.
QImage OnTheScreen(TDXDraw& Draw) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return static_cast<const QImage*>(Draw.backingStore()->paintDevice())->copy();
    return Draw.screen()->grabWindow(Draw.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

class DXDrawPresentTest : public testing::TestWithParam<TCase> {};

TEST_P(DXDrawPresentTest, FillsTheAreaReplicatingWholePixelsAndBlendingTheRest) {
    const TCase& C = GetParam();
    TDXDraw Draw(nullptr, C.Area.width(), C.Area.height());
    if (!C.Shown.isEmpty()) Draw.setFixedSize(C.Shown);
    Draw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Draw));
    ASSERT_EQ(Draw.devicePixelRatioF(), C.Ratio) << "this row is run under QT_SCALE_FACTOR=" << C.Ratio;
    ASSERT_TRUE(Draw.CanDraw());

    // The whole pattern, then a few pixels of it changed: the second present covers only those, and
    // must reach every device pixel that blends them in.
    for (const TPixelOf Pixel : {TPixelOf(PatternPixel), TPixelOf(ChangedPixel)}) {
        DrawPattern(Draw, Pixel);
        Draw.Flip();
        struct TPicture {
            const char* Name;
            QImage Picture;
            bool Opaque; // the raw pixels as presented, alpha byte and all
        };
        const TPicture Pictures[] = {
            {"on the screen", OnTheScreen(Draw), true},
            {"repainted", Draw.grab().toImage().convertToFormat(QImage::Format_RGB32), false}};
        for (const TPicture& P : Pictures) {
            SCOPED_TRACE(std::string(P.Name) +
                         (Pixel == PatternPixel ? ", whole pattern" : ", a few changed"));
            ASSERT_EQ(P.Picture.size(), C.Device);
            int64_t Blended = 0;
            EXPECT_EQ(WrongPixels(P.Picture, C, P.Opaque, Pixel, Blended), 0) << "device pixels that differ";
            EXPECT_EQ(Blended > 0, C.Blends) << Blended << " device pixels blend two surface pixels";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, DXDrawPresentTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
