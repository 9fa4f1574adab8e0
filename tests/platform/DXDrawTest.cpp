// The drawing component on high-density screens: each ctest entry runs one row under its QT_SCALE_FACTOR.
#include "platform/DXDraw.h"

#include <QPixmap> // the pictures compared
#include <QScreen> // what the screen shows
#include <QTest>   // waits for the widget to be shown

#include <gtest/gtest.h> // the test framework

#include <cstdint> // pixel values
#include <ostream> // readable row names
#include <string>  // row names
#include <utility> // a picture with its name

namespace {

struct TCase {
    const char* Name;
    qreal Ratio;   // the device pixel ratio the row is run at
    QSize Device;  // the size of the widget's grab in device pixels
    int32_t Scale; // device pixels per surface pixel, each way
    QPoint Origin; // the device pixel that shows the surface's pixel (0, 0)
    friend void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TCase Cases[] = {
    {"Double", 2.0, {1346, 690}, 2, {0, 0}},
    {"OneAndAHalf", 1.5, {1010, 518}, 1, {168, 86}},
    {"TwoAndAHalf", 2.5, {1683, 863}, 2, {168, 86}},
};

// A different colour for every pixel of the surface, none of them black.
constexpr uint32_t PatternPixel(int32_t X, int32_t Y) { return 0x800000u | uint32_t(X) << 9 | uint32_t(Y); }

// The device pixels of Shown that do not show the pattern where case C puts it, black elsewhere.
int64_t WrongPixels(const QImage& Shown, const TCase& C) {
    const QRect Area(C.Origin, QSize(TDXDraw::SurfaceWidth, TDXDraw::SurfaceHeight) * C.Scale);
    int64_t Wrong = 0;
    for (int32_t Y = 0; Y < Shown.height(); ++Y) {
        const auto* Row = reinterpret_cast<const uint32_t*>(Shown.constScanLine(Y));
        for (int32_t X = 0; X < Shown.width(); ++X) {
            const uint32_t Expected =
                Area.contains(X, Y) ? PatternPixel((X - C.Origin.x()) / C.Scale, (Y - C.Origin.y()) / C.Scale)
                                    : 0;
            const uint32_t Actual = Row[X] & 0xFFFFFFu;
            if (Actual != Expected && Wrong++ == 0)
                ADD_FAILURE() << "first wrong device pixel (" << X << ", " << Y << "): " << std::hex << Actual
                              << " instead of " << Expected;
        }
    }
    return Wrong;
}

class DXDrawPresentTest : public testing::TestWithParam<TCase> {};

TEST_P(DXDrawPresentTest, ShowsEverySurfacePixelAsAWholeSquareCentredOnBlack) {
    const TCase& C = GetParam();
    TDXDraw Draw(nullptr);
    Draw.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Draw));
    ASSERT_EQ(Draw.devicePixelRatioF(), C.Ratio) << "this row is run under QT_SCALE_FACTOR=" << C.Ratio;
    ASSERT_TRUE(Draw.CanDraw());
    for (int32_t Y = 0; Y < TDXDraw::SurfaceHeight; ++Y)
        for (int32_t X = 0; X < TDXDraw::SurfaceWidth; ++X) Draw.Surface().SetPixel(X, Y, PatternPixel(X, Y));
    Draw.Flip();

    // What the frame put on the screen, and what a whole repaint of the widget paints. The offscreen
    // platform's grab of the screen, from the window's backing store, holds only the window's logical
    // size in device pixels, from the top left: the part of the screen that a test can see.
    struct TPicture {
        const char* Name;
        QPixmap Picture;
        QSize Size;
    };
    const TPicture Pictures[] = {{"on the screen", Draw.screen()->grabWindow(Draw.winId()), Draw.size()},
                                 {"repainted", Draw.grab(), C.Device}};
    for (const TPicture& P : Pictures) {
        SCOPED_TRACE(P.Name);
        const QImage Shown = P.Picture.toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Shown.size(), P.Size);
        EXPECT_EQ(WrongPixels(Shown, C), 0) << "device pixels that differ";
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, DXDrawPresentTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
