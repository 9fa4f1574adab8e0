// What the window's frames present: only what differs, opaque, and the screen always showing the back
// surface.
#include "app/Main.h"

#include "support/TestSupport.h" // the scratch working directory

#include <QBackingStore>   // what the offscreen platform's screen shows: the window's backing store
#include <QGuiApplication> // which platform the test runs on
#include <QScreen>         // what an X server's screen shows
#include <QTest>           // waits for the window to be shown, and real clicks

#include <gtest/gtest.h> // the test framework

#include <filesystem> // the shipped Font.bmp is copied into the scratch directory
#include <vector>     // the presented rectangles and a frame's pixels before it

namespace {

// The drawing area these tests present: the built-in window's.
constexpr int32_t AreaWidth = 673, AreaHeight = 345;

class PresentTest : public testing::Test {
protected:
    PresentTest() {
        // Frames come from the tests, one call of the frame handler each, not from the clock.
        Form.DXTimer->SetEnabled(false);
        Form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
        // The first frame presents the whole new back surface; what follows is the test's.
        Frames(1);
        QObject::connect(Form.DXDraw, &TDXDraw::Presented, [this](const std::vector<TRect>& Rects) {
            Presents.push_back(Rects);
            QRegion Region;
            for (const TRect& R : Rects) Region += QRect(R.Left, R.Top, R.Width(), R.Height());
            Regions.push_back(Region);
        });
    }
    void UseShippedFont() { std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp"); }
    // "Создать" with the shipped font, and the script's first line taken away again: the test places its
    // own letters. False when no lines were made.
    bool StartWithoutLines() {
        UseShippedFont();
        QTest::mouseClick(Form.Button1, Qt::LeftButton);
        if (!Form.Lines()) return false;
        Form.Lines()->Clear();
        return true;
    }
    void Frames(int32_t Count) {
        for (int32_t I = 0; I < Count; ++I) Form.DXTimerTimer(Form.DXTimer, 16);
    }
    // What the screen shows of the drawing area, as presented: on an X server what the server holds, on
    // other platforms the window's backing store, its pixels as written.
    QImage OnScreen() {
        const QRect Area = Form.DXDraw->geometry();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return static_cast<const QImage*>(Form.backingStore()->paintDevice())->copy(Area);
        return Form.screen()
            ->grabWindow(Form.winId(), Area.x(), Area.y(), Area.width(), Area.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The number of pixels of Shown that are not the back surface's, opaque.
    int32_t DifferingPixels(const QImage& Shown) {
        EXPECT_EQ(Shown.size(), QSize(AreaWidth, AreaHeight));
        if (Shown.size() != QSize(AreaWidth, AreaHeight)) return -1;
        const TDirectDrawSurface& Back = Form.DXDraw->Surface();
        int32_t Differing = 0;
        for (int32_t Y = 0; Y < Shown.height(); ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(Shown.constScanLine(Y));
            for (int32_t X = 0; X < Shown.width(); ++X)
                Differing += Row[X] != (Back.Pixel(X, Y) | 0xFF000000u);
        }
        return Differing;
    }

    TScratchDir Scratch;
    TForm1 Form;
    // What each frame put on the screen, in the drawing area's coordinates: the rectangles, and the
    // region they make.
    std::vector<std::vector<TRect>> Presents;
    std::vector<QRegion> Regions;
};

// The pixels of Surface that are not black.
QRegion LitRegion(const TDirectDrawSurface& Surface) {
    QRegion Lit;
    for (int32_t Y = 0; Y < Surface.Height(); ++Y)
        for (int32_t X = 0; X < Surface.Width(); ++X)
            if (Surface.Pixel(X, Y)) Lit += QRect(X, Y, 1, 1);
    return Lit;
}

int64_t Area(const QRegion& Region) {
    int64_t Sum = 0;
    for (const QRect& R : Region) Sum += int64_t(R.width()) * R.height();
    return Sum;
}

// Checks that Presented holds every pixel of Ink, stays inside Cells and holds no more pixels than the
// boxes of Ink's parts in each of Cells: what differs, not the whole of the letters' cells.
void ExpectInkPresented(const QRegion& Presented, const QRegion& Ink, const std::vector<QRect>& Cells) {
    EXPECT_TRUE((Ink - Presented).isEmpty()) << "every pixel of the letters is presented";
    QRegion Inside, Boxes;
    for (const QRect& Cell : Cells) {
        Inside += Cell;
        Boxes += (Ink & Cell).boundingRect();
    }
    EXPECT_TRUE((Presented - Inside).isEmpty()) << "nothing outside the letters' cells";
    EXPECT_LE(Area(Presented), Area(Boxes)) << "no more than the boxes of the letters' pixels";
}

// The number of sides of R, top, bottom, left and right, on which no pixel differs between Before and
// Surface: 0 for a rectangle that is as tight as the change it holds.
int32_t LooseSides(const TRect& R, const std::vector<uint32_t>& Before, const TDirectDrawSurface& Surface) {
    auto Differs = [&](int32_t X, int32_t Y) {
        return Before[static_cast<size_t>(Y) * Surface.Width() + X] != Surface.Pixel(X, Y);
    };
    auto Row = [&](int32_t Y) {
        for (int32_t X = R.Left; X < R.Right; ++X)
            if (Differs(X, Y)) return true;
        return false;
    };
    auto Column = [&](int32_t X) {
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            if (Differs(X, Y)) return true;
        return false;
    };
    return !Row(R.Top) + !Row(R.Bottom - 1) + !Column(R.Left) + !Column(R.Right - 1);
}

TEST_F(PresentTest, FramesThatChangeNothingPresentNothing) {
    Frames(3);
    EXPECT_TRUE(Presents.empty()) << "black frames without lines present nothing";
    Form.DXDraw->Surface().SetPixel(5, 5, 0);
    Frames(1);
    EXPECT_TRUE(Presents.empty()) << "a pixel written with the value on the screen presents nothing";
    Form.DXDraw->Surface().SetPixel(5, 5, 0xFFFFFF);
    Form.DXDraw->Flip();
    Frames(2);
    EXPECT_EQ(Regions, (std::vector<QRegion>{QRect(5, 5, 1, 1), QRect(5, 5, 1, 1)}))
        << "a pixel set by hand is presented alone, and once more when the next frame clears it";
}

TEST_F(PresentTest, ALetterPresentsOnlyItsPixelsWhenItAppearsAndWhenItGoes) {
    ASSERT_TRUE(StartWithoutLines());
    // A typewriter letter shows in the line's fifth frame, which is also its last.
    Form.Lines()->Add(100, 50, "W", 1, 0);
    const TKelvraContext& M = Form.Lines()->Context();
    const QRect Cell(100, 50, M.LetterWidth, M.LetterHeight);
    Frames(4);
    EXPECT_TRUE(Presents.empty()) << "nothing is shown before the letter";
    Frames(1);
    ASSERT_EQ(Presents.size(), 1u) << "the frame that shows the letter";
    ExpectInkPresented(Regions[0], LitRegion(Form.DXDraw->Surface()), {Cell});
    Frames(2);
    ASSERT_EQ(Regions.size(), 2u) << "the frame that clears it, then none";
    EXPECT_EQ(Regions[1], Regions[0]) << "clearing the letter presents the same pixels";
}

TEST_F(PresentTest, LettersFarApartPresentTheirPixelsAtOnce) {
    ASSERT_TRUE(StartWithoutLines());
    // Two typewriter letters at opposite corners show in the same frame.
    Form.Lines()->Add(16, 0, "W", 1, 0);
    Form.Lines()->Add(560, 300, "W", 1, 0);
    Frames(5);
    ASSERT_EQ(Presents.size(), 1u) << "one present for the frame that shows both letters";
    const TKelvraContext& M = Form.Lines()->Context();
    ExpectInkPresented(
        Regions[0], LitRegion(Form.DXDraw->Surface()),
        {QRect(16, 0, M.LetterWidth, M.LetterHeight), QRect(560, 300, M.LetterWidth, M.LetterHeight)});
}

TEST_F(PresentTest, TheScreenShowsTheBackSurfaceAfterEveryFrameOfTheScript) {
    UseShippedFont();
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    const TDirectDrawSurface& Back = Form.DXDraw->Surface();
    int32_t Presented = 0;
    for (int32_t Frame = 0; Frame < 240; ++Frame) {
        if (Frame % 20 == 0 && Form.LineIndex < TForm1::ScriptLength - 1)
            QTest::mouseClick(Form.Button3, Qt::LeftButton);
        const std::vector<uint32_t> Before(Back.Bits(), Back.Bits() + Back.Width() * Back.Height());
        const size_t Count = Presents.size();
        Frames(1);
        Presented += Presents.size() != Count;
        ASSERT_EQ(DifferingPixels(OnScreen()), 0) << "in frame " << Frame;
        if (Presents.size() == Count) continue;
        for (const TRect& R : Presents.back()) {
            ASSERT_EQ(LooseSides(R, Before, Back), 0)
                << "a rectangle presented in frame " << Frame << " reaches past what changed";
        }
    }
    EXPECT_GT(Presented, 200) << "the script changes the picture in nearly every frame";
    EXPECT_EQ(DifferingPixels(Form.DXDraw->grab().toImage().convertToFormat(QImage::Format_RGB32)), 0)
        << "a whole repaint";
    EXPECT_GT(LitPixels(Back), 0);
}

TEST_F(PresentTest, TheFrameTimerIdlesWhenNothingCanChangeAndWakesOnThePressThatAddsALine) {
    // Frames through the timer's handler, after which the window decides whether more are needed.
    auto Tick = [&] { Form.DXTimer->OnTimer(Form.DXTimer, 16); };
    EXPECT_TRUE(Form.DXTimer->Idle()) << "no lines after start";
    QTest::mouseClick(Form.Button2, Qt::LeftButton);
    EXPECT_TRUE(Form.DXTimer->Idle()) << "a press that adds no line";
    UseShippedFont();
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    ASSERT_FALSE(Form.DXTimer->Idle()) << "the press that adds the first line";

    // The line plays to its end; the timer idles only once the frame after it has cleared the area.
    int32_t Frames = 0;
    for (; !Form.DXTimer->Idle() && Frames < 5000; ++Frames) {
        Tick();
        ASSERT_TRUE(Form.Lines()->FList.empty() || !Form.DXTimer->Idle()) << "idle with a line listed";
    }
    EXPECT_TRUE(Form.Lines()->FList.empty());
    EXPECT_EQ(LitPixels(Form.DXDraw->Surface()), 0);
    EXPECT_EQ(DifferingPixels(OnScreen()), 0) << "the screen is black when the timer idles";
    EXPECT_TRUE(Form.DXTimer->Idle());

    // Cleared in the middle: one frame more clears the letters, then the timer idles.
    QTest::mouseClick(Form.Button3, Qt::LeftButton);
    ASSERT_FALSE(Form.DXTimer->Idle()) << "the press that adds the next line";
    for (int32_t I = 0; I < 60; ++I) Tick();
    ASSERT_GT(LitPixels(Form.DXDraw->Surface()), 0);
    QTest::mouseClick(Form.Button2, Qt::LeftButton);
    EXPECT_FALSE(Form.DXTimer->Idle()) << "the letters are still on the screen";
    Tick();
    EXPECT_TRUE(Form.DXTimer->Idle());
    EXPECT_EQ(DifferingPixels(OnScreen()), 0);
    EXPECT_EQ(LitPixels(Form.DXDraw->Surface()), 0);
}

// Live ticks of the real frame timer: none while it idles, and they come again on the press that adds a
// line.
TEST_F(PresentTest, AnIdleFrameTimerDoesNotTick) {
    int32_t Ticks = 0;
    const auto Frame = Form.DXTimer->OnTimer;
    Form.DXTimer->OnTimer = [&](QObject* Sender, int32_t LagCount) {
        ++Ticks;
        Frame(Sender, LagCount);
    };
    // On a display server without a window manager the window never becomes active.
    Form.DXTimer->ActiveOnly = false;
    Form.DXTimer->SetEnabled(true);
    QTest::qWait(120);
    EXPECT_EQ(Ticks, 0) << "ticks of an idle timer in 120 ms";
    UseShippedFont();
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    for (int32_t Waited = 0; Waited < 200 && Ticks < 3; ++Waited) QTest::qWait(10);
    EXPECT_GE(Ticks, 3) << "ticks after the press that added a line";
}

// The pixels presented and repainted into the window's backing store are opaque, the transparent colour 0
// among them. A store with an alpha channel, as on Wayland, shows the drawing area only where they are;
// a ctest entry runs this under a Wayland compositor too.
TEST(OpaquePixels, ArePresentedAndRepaintedWhateverTheBackSurfaceHolds) {
    QWidget Window;
    auto* Draw = new TDXDraw(&Window, AreaWidth, AreaHeight);
    Window.resize(Draw->size());
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    // The store's current buffer: under Wayland a present may move on to another one.
    auto Store = [&] {
        EXPECT_EQ(Window.backingStore()->paintDevice()->devType(), QInternal::Image);
        return static_cast<const QImage*>(Window.backingStore()->paintDevice());
    };
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        ASSERT_TRUE(Store()->hasAlphaChannel()) << "Wayland's shared-memory buffers have an alpha channel";
    }
    // Colours with black between them.
    for (int32_t Y = 0; Y < AreaHeight; ++Y)
        for (int32_t X = 0; X < AreaWidth; ++X)
            Draw->Surface().SetPixel(X, Y, (X + Y) % 3 ? 0x123456u * uint32_t(X % 7 + 1) & 0xFFFFFFu : 0);
    auto Wrong = [&] {
        const QImage* Shown = Store();
        int32_t Count = 0;
        for (int32_t Y = 0; Y < AreaHeight; ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(Shown->constScanLine(Y));
            for (int32_t X = 0; X < AreaWidth; ++X)
                Count += Row[X] != (Draw->Surface().Pixel(X, Y) | 0xFF000000u);
        }
        return Count;
    };
    Draw->Flip();
    EXPECT_EQ(Wrong(), 0) << "pixels presented that are not the back surface's, opaque";
    Draw->repaint();
    EXPECT_EQ(Wrong(), 0) << "pixels repainted that are not the back surface's, opaque";
}

} // namespace
