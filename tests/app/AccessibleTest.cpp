// The drawing area as a screen reader sees it through Qt's accessibility API: what it is called, and when.
// Qt sends accessibility events only while a bridge to assistive technology is active, so these tests run
// under X11 with an AT-SPI bus (tests/support/with_atspi.sh).
#include "app/Main.h"

#include "support/BoxCloser.h"   // a box that a click opens by mistake fails the test, not hangs it
#include "support/TestSupport.h" // the scratch working directory

#include <QAccessible> // the interfaces and the events a screen reader gets
#include <QTest>       // real mouse clicks

#include <gtest/gtest.h> // the test framework

#include <filesystem> // the shipped Font.bmp is copied into the scratch directory
#include <vector>     // the name changes seen

namespace {

// One name change of the drawing area: the frame it came in and the name it announced.
struct TNameChange {
    int32_t Frame;
    QString Name;
};

class AccessibleTest : public testing::Test {
protected:
    void SetUp() override {
        Form.DXTimer->SetEnabled(false);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp");
        // The bridge comes up once Qt has found the AT-SPI bus; the events then come here instead.
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
            << "no accessibility bridge became active";
        Seen = this;
        FOldHandler = QAccessible::installUpdateHandler(Record);
    }
    void TearDown() override {
        QAccessible::installUpdateHandler(FOldHandler);
        Seen = nullptr;
    }
    QAccessibleInterface* Area() const { return QAccessible::queryAccessibleInterface(Form.DXDraw); }
    QString Name() const { return Area()->text(QAccessible::Name); }
    void Click(QPushButton* Button) {
        for (const TBoxSeen& Box : ClosingBoxes([&] { QTest::mouseClick(Button, Qt::LeftButton); }))
            ADD_FAILURE() << "unexpected box: " << Box.Text.toStdString();
    }
    void Frames(int32_t Count) {
        for (int32_t I = 0; I < Count; ++I, ++Frame) Form.DXTimerTimer(Form.DXTimer, 16);
    }

    TScratchDir Scratch;
    TForm1 Form;
    int32_t Frame = 0;
    std::vector<TNameChange> Changes;

private:
    static void Record(QAccessibleEvent* Event) {
        if (Event->type() == QAccessible::NameChanged && Event->object() == Seen->Form.DXDraw)
            Seen->Changes.push_back({Seen->Frame, Seen->Name()});
    }
    static inline AccessibleTest* Seen = nullptr;
    QAccessible::UpdateHandler FOldHandler = nullptr;
};

const QString Line0 = QStringLiteral("Kelvra: демонстрация эффектов текста");
const QString Line1 = QStringLiteral("Инструменты: C++20, Qt 6, CMake, GTest.");
const QString Line2 = QStringLiteral("Исходники и новости: https://example.org/");

TEST_F(AccessibleTest, TheDrawingAreaIsAnAnimationNamedByTheTextsOfTheRunningLines) {
    ASSERT_NE(Area(), nullptr);
    EXPECT_EQ(Area()->role(), QAccessible::Animation);
    EXPECT_TRUE(Area()->state().focusable);
    EXPECT_EQ(Name(), QString());
    Click(Form.Button1);
    EXPECT_EQ(Name(), Line0);
    Click(Form.Button3);
    Click(Form.Button3);
    EXPECT_EQ(Name(), Line0 + '\n' + Line1 + '\n' + Line2) << "one line of text per running line";
    Click(Form.Button2);
    EXPECT_EQ(Name(), QString());
}

// Over the whole life of four lines: a change in each frame in which lines ended, naming those left, and
// none when a successor took over a line with the same text, nor in any other frame.
TEST_F(AccessibleTest, TheNameChangesWhenLinesStartAndEndAndNotInTheFramesBetween) {
    Click(Form.Button1);
    for (int32_t Press = 1; Press <= 3; ++Press) Click(Form.Button3);
    ASSERT_EQ(Changes.size(), 4u) << "one change per line started";
    EXPECT_EQ(Changes.back().Name.count('\n'), 3);
    Changes.clear();

    std::vector<int32_t> EndFrames;
    int32_t Takeovers = 0;
    while (Form.Lines()->FCount != 0 && Frame < 100000) {
        const int32_t Before = Form.Lines()->FCount;
        const TKelvra* First = Form.Lines()->FList.front().get();
        Frames(1);
        if (Form.Lines()->FCount < Before)
            EndFrames.push_back(Frame - 1);
        else if (Form.Lines()->FList.front().get() != First)
            ++Takeovers;
    }
    ASSERT_EQ(Form.Lines()->FCount, 0);
    EXPECT_GT(Takeovers, 0) << "a successor took over a line";
    ASSERT_EQ(Changes.size(), EndFrames.size()) << "over " << Frame << " frames";
    for (size_t I = 0; I < Changes.size(); ++I) EXPECT_EQ(Changes[I].Frame, EndFrames[I]) << "change " << I;
    EXPECT_EQ(Changes.back().Name, QString());
    Frames(100);
    EXPECT_EQ(Changes.size(), EndFrames.size()) << "nothing runs, nothing changes";
}

} // namespace
