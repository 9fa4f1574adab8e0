// The demonstration window under Qt's offscreen platform, driven through its real buttons.
#include "app/Main.h"

#include "support/BoxCloser.h"   // closes the boxes the window opens and tells what they showed
#include "support/TestSupport.h" // the scratch working directory

#include <QImage>       // the icon's pictures
#include <QMessageBox>  // the boxes the window opens
#include <QPainter>     // renders the reference icon
#include <QSvgRenderer> // the reference icon, read from the tree
#include <QTest>        // real mouse clicks

#include <gtest/gtest.h> // the test framework

namespace {

// Each test gets a new window and a new working directory. It presses the buttons, advances frames
// by hand, and then reads the window's state directly, so a result depends on the number of frames
// run and not on elapsed time.
class WindowTest : public testing::Test {
protected:
    WindowTest() {
        // Frames come from the tests, one call of the frame handler each, not from the clock.
        Form.DXTimer->SetEnabled(false);
        Form.show();
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
    }
    // Call this before the press of Button1 that needs the font, and once per test: copy_file
    // throws if the target already exists. Tests that skip it start with no Font.bmp.
    void UseShippedFont() { std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp"); }
    // A click after which any box is closed, so that an unexpected one fails the test, not hangs it.
    std::vector<TBoxSeen> ClickClosingBoxes(QPushButton* Button) {
        // The click is passed as a callable because a modal box keeps mouseClick from returning,
        // so the closing has to be arranged before the press.
        return ClosingBoxes([&] { QTest::mouseClick(Button, Qt::LeftButton); });
    }
    void Click(QPushButton* Button) {
        for (const TBoxSeen& Box : ClickClosingBoxes(Button))
            ADD_FAILURE() << "unexpected box: " << Box.Text.toStdString();
    }
    void Frames(int32_t Count) {
        for (int32_t I = 0; I < Count; ++I) Form.DXTimerTimer(Form.DXTimer, 16);
    }
    // Runs frames until no effect is left; false if that takes unreasonably long.
    bool FramesUntilAllEnded() {
        // Lines() must not be null here. The count is tested before each frame, so an already
        // empty list runs none, and the final comparison tells a finished list from an exhausted
        // limit.
        for (int32_t I = 0; I < 100000 && Form.Lines()->FCount != 0; ++I) Frames(1);
        return Form.Lines()->FCount == 0;
    }
    // Every box the window opens shows its text and its button in the window's font, with the window's icon.
    void ExpectTheWindowsLook(const TBoxSeen& Box) const {
        const std::string WindowFont = Form.font().toString().toStdString();
        EXPECT_EQ(Box.TextFont.toString().toStdString(), WindowFont);
        EXPECT_EQ(Box.ButtonFont.toString().toStdString(), WindowFont);
        // QIcon has no equality operator; copies that share the same icon data have equal cache
        // keys.
        EXPECT_EQ(Box.WindowIcon.cacheKey(), Form.windowIcon().cacheKey());
    }
    std::vector<int32_t> LineYs() const {
        std::vector<int32_t> Ys;
        for (const auto& Effect : Form.Lines()->FList) Ys.push_back(Effect->FY);
        return Ys;
    }

    // Declared before Form, so the directory is in place before the window is built and outlasts
    // it. Relative names such as "Font.bmp" resolve there.
    TScratchDir Scratch;
    TForm1 Form;
};

TEST_F(WindowTest, StartsWithItsLayoutABlackAreaAndNoLines) {
    EXPECT_EQ(Form.size(), QSize(709, 454));
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize()) << "fixed size";
    EXPECT_FALSE(Form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(Form.windowTitle(), TForm1::Title);
    EXPECT_EQ(Form.DXDraw->geometry(), QRect(16, 16, 673, 345));
    EXPECT_EQ(Form.Bevel1->geometry(), QRect(8, 8, 689, 361));
    EXPECT_EQ(Form.Bevel1->frameShadow(), QFrame::Sunken);
    const std::tuple<QPushButton*, QString, QRect> Buttons[] = {
        {Form.Button1, "Создать", {8, 376, 75, 25}},
        {Form.Button2, "Очистить", {96, 376, 75, 25}},
        {Form.Button3, "Добавить следующую строку", {192, 376, 177, 25}},
    };
    for (const auto& [Button, Caption, Geometry] : Buttons) {
        EXPECT_EQ(Button->text(), Caption);
        EXPECT_EQ(Button->geometry(), Geometry);
    }
    EXPECT_TRUE(Form.Button1->isEnabled());
    EXPECT_FALSE(Form.Button3->isEnabled());
    EXPECT_EQ(Form.DXDraw->nextInFocusChain(), Form.Button1);
    EXPECT_EQ(Form.Button1->nextInFocusChain(), Form.Button2);
    EXPECT_EQ(Form.Button2->nextInFocusChain(), Form.Button3);

    EXPECT_EQ(Form.LineIndex, 0);
    EXPECT_EQ(Form.Lines(), nullptr);
    ASSERT_TRUE(Form.DXDraw->CanDraw());
    // The surface is made white first; otherwise a frame handler that draws nothing would pass the
    // check for black.
    Form.DXDraw->Surface().Fill(0xFFFFFF);
    Frames(1);
    EXPECT_EQ(LitPixels(Form.DXDraw->Surface()), 0) << "frames are black";
    EXPECT_TRUE(Form.DXDraw->grab().toImage().pixelColor(300, 100) == Qt::black);
}

// The icon embedded in the program is the project's, at the sizes title bars, task switchers and docks use.
TEST_F(WindowTest, ShowsTheProjectsIconAtEverySizeAWindowManagerUses) {
    QSvgRenderer Reference(QStringLiteral(KELVRA_ICON_SVG));
    ASSERT_TRUE(Reference.isValid());
    const QIcon Icon = Form.windowIcon();
    for (const int Size : {16, 32, 48, 256}) {
        // This is checked separately because pixmap() can scale a larger picture down and so hide
        // a missing size.
        ASSERT_TRUE(Icon.availableSizes().contains(QSize(Size, Size))) << Size;
        QImage Expected(Size, Size, QImage::Format_ARGB32_Premultiplied);
        Expected.fill(Qt::transparent);
        QPainter Painter(&Expected);
        Reference.render(&Painter);
        // Painting has to end before the image is compared.
        Painter.end();
        // QImage comparison also takes the format into account, so both sides need the same one.
        const QImage Shown = Icon.pixmap(Size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(Shown, Expected) << Size;
        // Two blank images would be equal too, so one pixel known to be black is checked: (8, 15)
        // at size 16, (128, 240) at size 256.
        EXPECT_EQ(Shown.pixelColor(Size / 2, Size * 15 / 16), QColor(Qt::black))
            << "drawn, not blank: " << Size;
    }
}

TEST_F(WindowTest, PlaysTheScriptWaitsForItsEndThenClearsAndStartsAgain) {
    UseShippedFont();
    Click(Form.Button1);
    ASSERT_NE(Form.Lines(), nullptr);
    EXPECT_TRUE(Form.Button3->isEnabled());
    for (int32_t Press = 1; Press <= 6; ++Press) {
        Click(Form.Button3);
        EXPECT_EQ(Form.LineIndex, Press);
    }
    ASSERT_EQ(Form.Lines()->FCount, 7);
    EXPECT_EQ(LineYs(), (std::vector<int32_t>{0, 32, 64, 96, 128, 160, 192}));
    const size_t Lengths[] = {36, 39, 41, 32, 24, 17, 13};
    const uint8_t Effects[] = {6, 4, 5, 1, 8, 2, 7};
    const uint8_t Successors[] = {12, 12, 12, 12, 9, 11, 10};
    for (size_t I = 0; I < 7; ++I) {
        const TKelvra& Line = *Form.Lines()->FList[I];
        EXPECT_EQ(Line.FText.size(), Lengths[I]) << "line " << I;
        EXPECT_EQ(Line.FEffect, Effects[I]) << "line " << I;
        EXPECT_EQ(Line.FNextEffect, Successors[I]) << "line " << I;
    }
    // The text is held as one byte per letter: 5 + 1 + 11 + 1 + 5 + 1 = 24, which agrees with
    // Lengths[4].
    EXPECT_EQ(Form.Lines()->FList[4]->FText,
              "\xC0\xE4\xF0\xE5\xF1 \xFD\xEB\xE5\xEA\xF2\xF0\xEE\xED\xED\xEE\xE9 "
              "\xEF\xEE\xF7\xF2\xFB:");

    // Ten frames are too few for the lines to end, so the next press is refused and must leave
    // both the count and the position alone.
    Frames(10);
    const auto Boxes = ClickClosingBoxes(Form.Button3);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::NoIcon) << "a plain message, no information icon";
    EXPECT_EQ(Boxes[0].Title, TForm1::Title);
    EXPECT_EQ(Boxes[0].Text, "Дождитель окончания отрисовки всех строк или нажмите \"Очистить\"!");
    ExpectTheWindowsLook(Boxes[0]);
    EXPECT_EQ(Form.Lines()->FCount, 7);
    EXPECT_EQ(Form.LineIndex, 6);

    ASSERT_TRUE(FramesUntilAllEnded());
    Click(Form.Button3); // no wait message once all lines ended
    EXPECT_EQ(Form.LineIndex, -1);
    EXPECT_EQ(Form.Lines()->FCount, 0);
    Click(Form.Button3);
    EXPECT_EQ(Form.LineIndex, 0);
    EXPECT_EQ(LineYs(), std::vector<int32_t>{0});
    EXPECT_EQ(Form.Lines()->FList[0]->FEffect, 6);
}

TEST_F(WindowTest, CreateDuringTheScriptReplacesTheLinesAndKeepsThePosition) {
    UseShippedFont();
    Click(Form.Button1);
    Click(Form.Button3);
    Click(Form.Button3);
    Frames(3);
    Click(Form.Button1);
    EXPECT_EQ(Form.LineIndex, 2);
    EXPECT_EQ(LineYs(), std::vector<int32_t>{0});
    Click(Form.Button3);
    EXPECT_EQ(LineYs(), (std::vector<int32_t>{0, 96}));
    EXPECT_EQ(Form.Lines()->FList[1]->FEffect, 1);
}

TEST_F(WindowTest, ClearBeforeCreateOnlyResetsThePositionAndCreateThenShowsLineZeroTwice) {
    UseShippedFont();
    Click(Form.Button2);
    EXPECT_EQ(Form.LineIndex, -1);
    EXPECT_EQ(Form.Lines(), nullptr);
    EXPECT_FALSE(Form.Button3->isEnabled());
    Click(Form.Button1);
    Click(Form.Button3);
    EXPECT_EQ(Form.LineIndex, 0);
    EXPECT_EQ(LineYs(), (std::vector<int32_t>{0, 0}));
}

TEST_F(WindowTest, CreateWithoutFontBmpShowsTheErrorAndGoesOn) {
    const auto Boxes = ClickClosingBoxes(Form.Button1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(Boxes[0].Title, TForm1::Title);
    EXPECT_EQ(Boxes[0].Text, "Error! Cannot load file \"Font.bmp\"") << "no full stop after a quote";
    ExpectTheWindowsLook(Boxes[0]);
    EXPECT_EQ(Form.Lines(), nullptr);
    EXPECT_FALSE(Form.Button3->isEnabled());
    // The frame handler has to cope with having no line manager after a failed creation.
    Frames(2);
    EXPECT_EQ(LitPixels(Form.DXDraw->Surface()), 0);
}

// The counterpart of the quote case: this message ends in a letter, so the box adds a full stop.
TEST_F(WindowTest, AnErrorEndingInALetterGetsAFullStop) {
    WriteFile("Font.bmp", {});
    const auto Boxes = ClickClosingBoxes(Form.Button1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "Cannot load \"Font.bmp\": the file is empty.");
}

// The old lines are gone even though the new ones could not be made, while Button3 stays enabled
// from the first success. Its handler therefore has to accept a missing manager.
TEST_F(WindowTest, AFailedCreateAfterAGoodOneLeavesNoLinesAndKeepsTheButtonEnabled) {
    UseShippedFont();
    Click(Form.Button1);
    std::filesystem::remove("Font.bmp");
    EXPECT_EQ(ClickClosingBoxes(Form.Button1).size(), 1u);
    EXPECT_EQ(Form.Lines(), nullptr);
    EXPECT_TRUE(Form.Button3->isEnabled());
    Click(Form.Button3);
    EXPECT_EQ(Form.Lines(), nullptr) << "adding does nothing without lines";
}

TEST_F(WindowTest, FramesShowTheLinesAndClosingReleasesThem) {
    UseShippedFont();
    Click(Form.Button1);
    Click(Form.Button3);
    Click(Form.Button3);
    Click(Form.Button3); // the typewriter line: its first letter shows in its fifth frame
    Frames(5);
    EXPECT_GT(LitPixels(Form.DXDraw->Surface()), 0);
    const QImage Shown = Form.DXDraw->grab().toImage();
    EXPECT_NE(Shown.pixelColor(16 + 4, 96 + 16), QColor(Qt::black)) << "the presented frame shows glyphs";
    Form.close();
    EXPECT_EQ(Form.Lines(), nullptr);
}

// Live ticks of the real frame timer: they go on under the wait message and stop under an error box.
TEST_F(WindowTest, FramesGoOnUnderTheWaitMessageAndStopUnderAnErrorBox) {
    UseShippedFont();
    Click(Form.Button1);
    for (int32_t Press = 1; Press <= 6; ++Press) Click(Form.Button3);
    Form.DXTimer->SetEnabled(true);
    const TLetterData& First = Form.Lines()->FList[0]->FLetters[0];
    int32_t CounterWhenOpened = 0, CounterWhenClosed = 0;
    ClosingBoxes([&] { QTest::mouseClick(Form.Button3, Qt::LeftButton); },
                 [&] {
                     CounterWhenOpened = First.Counter;
                     // Waits up to 200 * 10 ms, about two seconds, but stops as soon as the
                     // counter has advanced by three. qWait keeps the event loop running, which
                     // the timer needs in order to tick.
                     for (int32_t Waited = 0; Waited < 200 && First.Counter < CounterWhenOpened + 3; ++Waited)
                         QTest::qWait(10);
                     CounterWhenClosed = First.Counter;
                 });
    EXPECT_GE(CounterWhenClosed, CounterWhenOpened + 3)
        << "the frame timer runs while the wait message is open";

    // Without the file the next press of Button1 fails and opens the error box.
    std::filesystem::remove("Font.bmp");
    ClosingBoxes([&] { QTest::mouseClick(Form.Button1, Qt::LeftButton); },
                 [&] {
                     EXPECT_EQ(Form.Lines(), nullptr);
                     EXPECT_FALSE(Form.DXTimer->Enabled()) << "no frames while an error box is open";
                 });
    EXPECT_TRUE(Form.DXTimer->Enabled()) << "frames go on once the box is closed";
}

} // namespace
