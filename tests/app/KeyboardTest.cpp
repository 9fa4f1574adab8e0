// The demonstration window from the keyboard alone: Tab walks the buttons, Space and Enter press one.
#include "app/Main.h"

#include "support/TestSupport.h" // the scratch working directory

#include <QApplication> // the widget with the focus, and any modal box
#include <QMessageBox>  // a box that a key opens by mistake
#include <QTest>        // key clicks and the wait for the active window
#include <QTimer>       // closes such a box instead of waiting on it

#include <gtest/gtest.h> // the test framework

#include <filesystem> // the shipped Font.bmp is copied into the scratch directory
#include <ostream>    // readable row names
#include <string>     // row names

namespace {

class KeyboardTest : public testing::Test {
protected:
    KeyboardTest() {
        // No frames run: only what the keys do is looked at.
        Form.DXTimer->SetEnabled(false);
        Form.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
    }
    void UseShippedFont() { std::filesystem::copy_file(KELVRA_FONT_BMP, Scratch.Path() / "Font.bmp"); }
    // Types a key into the widget with the focus, as the keyboard does. A box that it opens fails the test
    // and is closed, so that the test does not hang on it.
    void Type(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QWidget* Target = QApplication::focusWidget();
        ASSERT_NE(Target, nullptr) << "no widget has the focus";
        QTimer Closer;
        QObject::connect(&Closer, &QTimer::timeout, [] {
            if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "unexpected box: " << Box->text().toStdString();
                Box->reject();
            }
        });
        Closer.start(5);
        QTest::keyClick(Target, Key, Modifiers);
    }
    QWidget* Focused() const { return QApplication::focusWidget(); }

    TScratchDir Scratch;
    TForm1 Form;
};

// "Создать" has the focus first, so that Space at start starts the demonstration; the drawing area keeps
// its place at the head of the tab order.
TEST_F(KeyboardTest, CreateHasTheFocusFirstAndTabSkipsTheDisabledThirdButton) {
    EXPECT_EQ(Focused(), Form.Button1);
    Type(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Form.Button2);
    Type(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Form.DXDraw) << "Button3 is disabled until \"Создать\"";
    Type(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Form.Button1);
    Type(Qt::Key_Backtab);
    EXPECT_EQ(Focused(), Form.DXDraw);
}

TEST_F(KeyboardTest, SpaceAtStartPressesCreate) {
    UseShippedFont();
    Type(Qt::Key_Space);
    ASSERT_NE(Form.Lines(), nullptr);
    EXPECT_EQ(Form.Lines()->FCount, 1);
}

TEST_F(KeyboardTest, EnterOnCreateMakesTheLinesAndTabThenReachesEveryButtonInTurn) {
    UseShippedFont();
    Form.DXDraw->setFocus();
    Type(Qt::Key_Tab);
    ASSERT_EQ(Focused(), Form.Button1);
    Type(Qt::Key_Return);
    ASSERT_NE(Form.Lines(), nullptr);
    EXPECT_EQ(Form.Lines()->FCount, 1);
    EXPECT_TRUE(Form.Button3->isEnabled());
    EXPECT_EQ(Focused(), Form.Button1);
    Type(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Form.Button2);
    Type(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Form.Button3);
    Type(Qt::Key_Tab);
    EXPECT_EQ(Focused(), Form.DXDraw) << "the order goes round";
}

// The keys that pause, step and restart a self-playing show belong to it alone: in the demonstration
// they pause nothing, and the frames go on.
TEST_F(KeyboardTest, TheAuthoringKeysDoNothingInTheDemonstration) {
    UseShippedFont();
    Type(Qt::Key_Space);
    ASSERT_NE(Form.Lines(), nullptr);
    for (const Qt::Key Key : {Qt::Key_P, Qt::Key_Home, Qt::Key_Right, Qt::Key_P}) Type(Key);
    EXPECT_FALSE(Form.Paused());
    Form.DXTimerTimer(Form.DXTimer, 16);
    EXPECT_EQ(Form.Lines()->FList[0]->FLetters[0].Counter, 1) << "the frame is drawn";
    EXPECT_EQ(Form.StatusText, nullptr) << "the window's layout is as it always was";
}

struct TPressCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    friend void PrintTo(const TPressCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TPressCase PressCases[] = {
    {"Space", Qt::Key_Space, Qt::NoModifier},
    {"Return", Qt::Key_Return, Qt::NoModifier},
    {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier},
};

class KeyboardPressTest : public KeyboardTest, public testing::WithParamInterface<TPressCase> {};

// "Очистить" shows its press plainly: the script position goes from 0 to -1, and nothing else changes.
TEST_P(KeyboardPressTest, PressesTheFocusedButton) {
    Form.DXDraw->setFocus();
    Type(Qt::Key_Tab);
    Type(Qt::Key_Tab);
    ASSERT_EQ(Focused(), Form.Button2);
    ASSERT_EQ(Form.LineIndex, 0);
    Type(GetParam().Key, GetParam().Modifiers);
    EXPECT_EQ(Form.LineIndex, -1);
    EXPECT_EQ(Form.Lines(), nullptr) << "only the focused button is pressed";
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyboardPressTest, testing::ValuesIn(PressCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
