// What the window's frames present: only what changed, and the screen always showing the back surface.
#include "app/Main.h"

#include "support/TestSupport.h" // the scratch working directory

#include <QScreen> // what the window shows: the offscreen platform grabs its backing store
#include <QTest>   // waits for the window to be shown, and real clicks

#include <gtest/gtest.h> // the test framework

#include <filesystem> // the shipped Font.bmp is copied into the scratch directory
#include <vector>     // the presented regions

namespace {

class PresentTest : public testing::Test {
protected:
    PresentTest() {
        // Frames come from the tests, one call of the frame handler each, not from the clock.
        Form.DXTimer->SetEnabled(false);
        Form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
        // The first frame presents the whole new back surface; what follows is the test's.
        Frames(1);
        QObject::connect(Form.DXDraw, &TDXDraw::Presented,
                         [this](const QRegion& Region) { Presents.push_back(Region); });
    }
    void UseShippedFont() { std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp"); }
    // "Создать" with the shipped font, and the script's first line taken away again: the test places its
    // own letters. False when no lines were made.
    bool StartWithoutLines() {
        UseShippedFont();
        QTest::mouseClick(Form.Button1, Qt::LeftButton);
        if (!Form.Lines) return false;
        Form.Lines->Clear();
        return true;
    }
    void Frames(int32_t Count) {
        for (int32_t I = 0; I < Count; ++I) Form.DXTimerTimer(Form.DXTimer, 16);
    }
    // The drawing area as a picture, in the back surface's pixel format.
    static QImage AsImage(const QPixmap& Shown) {
        return Shown.toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The number of pixels of Shown that differ from the back surface.
    int32_t DifferingPixels(const QImage& Shown) {
        EXPECT_EQ(Shown.size(), QSize(TDXDraw::SurfaceWidth, TDXDraw::SurfaceHeight));
        if (Shown.size() != QSize(TDXDraw::SurfaceWidth, TDXDraw::SurfaceHeight)) return -1;
        const TDirectDrawSurface& Back = Form.DXDraw->Surface();
        int32_t Differing = 0;
        for (int32_t Y = 0; Y < Shown.height(); ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(Shown.constScanLine(Y));
            for (int32_t X = 0; X < Shown.width(); ++X) Differing += (Row[X] & 0xFFFFFFu) != Back.Pixel(X, Y);
        }
        return Differing;
    }

    TScratchDir Scratch;
    TForm1 Form;
    // What each frame put on the screen, in the drawing area's coordinates.
    std::vector<QRegion> Presents;
};

TEST_F(PresentTest, FramesThatChangeNothingPresentNothing) {
    Frames(3);
    EXPECT_TRUE(Presents.empty()) << "black frames without lines present nothing";
    Form.DXDraw->Surface().SetPixel(5, 5, 0xFFFFFF);
    Frames(2);
    EXPECT_EQ(Presents, std::vector<QRegion>{Form.DXDraw->rect()})
        << "a pixel set by hand counts as the whole surface, presented once, and then nothing";
}

TEST_F(PresentTest, ALetterPresentsOnlyItsCellWhenItAppearsAndWhenItGoes) {
    ASSERT_TRUE(StartWithoutLines());
    // A typewriter letter shows in the line's fifth frame, which is also its last.
    Form.Lines->Add(100, 50, "W", 1, 0);
    const QRect Cell(100, 50, LetterWidth, LetterHeight);
    Frames(4);
    EXPECT_TRUE(Presents.empty()) << "nothing is shown before the letter";
    Frames(1);
    EXPECT_EQ(Presents, std::vector<QRegion>{Cell}) << "the frame that shows the letter";
    Frames(2);
    EXPECT_EQ(Presents, (std::vector<QRegion>{Cell, Cell})) << "the frame that clears it, then none";
}

TEST_F(PresentTest, LettersFarApartPresentTheirCellsAtOnce) {
    ASSERT_TRUE(StartWithoutLines());
    // Two typewriter letters at opposite corners show in the same frame.
    Form.Lines->Add(16, 0, "W", 1, 0);
    Form.Lines->Add(560, 300, "W", 1, 0);
    const QRegion Cells =
        QRegion(16, 0, LetterWidth, LetterHeight) + QRegion(560, 300, LetterWidth, LetterHeight);
    Frames(5);
    ASSERT_EQ(Presents.size(), 1u) << "one present for the frame that shows both letters";
    EXPECT_EQ(Presents[0], Cells) << "the two cells, not the box around them";
}

TEST_F(PresentTest, TheScreenShowsTheBackSurfaceAfterEveryFrameOfTheScript) {
    UseShippedFont();
    QTest::mouseClick(Form.Button1, Qt::LeftButton);
    int32_t Presented = 0;
    for (int32_t Frame = 0; Frame < 240; ++Frame) {
        if (Frame % 20 == 0 && Form.LineIndex < TForm1::ScriptLength - 1)
            QTest::mouseClick(Form.Button3, Qt::LeftButton);
        const size_t Before = Presents.size();
        Frames(1);
        Presented += Presents.size() != Before;
        const QRect Area = Form.DXDraw->geometry();
        const QImage OnScreen =
            AsImage(Form.screen()->grabWindow(Form.winId(), Area.x(), Area.y(), Area.width(), Area.height()));
        ASSERT_EQ(DifferingPixels(OnScreen), 0) << "in frame " << Frame;
    }
    EXPECT_GT(Presented, 200) << "the script changes the picture in nearly every frame";
    EXPECT_EQ(DifferingPixels(AsImage(Form.DXDraw->grab())), 0) << "a whole repaint";
    EXPECT_GT(LitPixels(Form.DXDraw->Surface()), 0);
}

} // namespace
