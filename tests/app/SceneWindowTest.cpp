// The window given a scene other than the built-in one: its buttons walk through that scene's lines, it
// plays the scene by itself and in a loop, and it reloads the scene file when it changes.
#include "app/Main.h"

#include "support/BoxCloser.h"   // closes the wait message and tells what it said
#include "support/TestSupport.h" // the scratch directory and a small glyph strip

#include <QApplication>    // the wait message, the modal box open, the widget the keys are typed into
#include <QBackingStore>   // what the window shows under the offscreen platform
#include <QFontMetrics>    // the width of the status line's text
#include <QGuiApplication> // whether the application is the active one, and the screen a canvas is fitted to
#include <QImage>          // the window's pixels
#include <QLabel>          // the wait message's text as the box shows it
#include <QScreen>         // the screen's size
#include <QTest>           // real mouse clicks, and waits for the file system's notifications

#include <qpa/qwindowsysteminterface.h> // another application takes the focus, as the platform tells it

#include <gtest/gtest.h> // the test framework

#include <cmath>      // a hold for ever, the frames of a length
#include <cstdlib>    // std::abs of the box's distance from the window's centre
#include <filesystem> // scene files saved by renaming, as editors do
#include <fstream>    // scene files written in place
#include <optional>   // lines with and without a time

namespace {

TScene Typed(std::vector<std::string> Texts) {
    TScene Scene{.FileName = "scene.toml", .Font = "Font.bmp"};
    for (size_t I = 0; I < Texts.size(); ++I) Scene.Lines.push_back({0, 10 * int32_t(I), Texts[I], 1, 0, {}});
    return Scene;
}

TPlayOptions SelfPlaying(bool Loop = false) {
    TPlayOptions Play;
    Play.AutoPlay = true;
    Play.Loop = Loop;
    return Play;
}

class SceneWindow : public testing::Test {
protected:
    void Show(TScene Scene, TPlayOptions Play = {}) {
        if (!std::filesystem::exists("Font.bmp")) WriteTestStrip(2, 2);
        Form = std::make_unique<TForm1>(std::move(Scene), std::move(Play));
        Form->DXTimer->SetEnabled(false);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void Frames(int32_t Count) {
        for (int32_t I = 0; I < Count; ++I) Form->DXTimerTimer(Form->DXTimer, 16);
    }
    // Frames as the frame timer runs them, which lets it idle afterwards when no frame is needed.
    void Tick() { Form->DXTimer->OnTimer(Form->DXTimer, 16); }
    bool TicksUntilIdle() {
        for (int32_t I = 0; I < 5000 && !Form->DXTimer->Idle(); ++I) Tick();
        return Form->DXTimer->Idle();
    }
    // The texts of the boxes a click opened.
    std::vector<QString> Click(QPushButton* Button) {
        std::vector<QString> Texts;
        for (const TBoxSeen& Box : ClosingBoxes([&] { QTest::mouseClick(Button, Qt::LeftButton); }))
            Texts.push_back(Box.Text);
        return Texts;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> Result;
        if (Form->Lines())
            for (const auto& Effect : Form->Lines()->FList) Result.push_back(Effect->FText);
        return Result;
    }
    void FramesUntilAllEnded() {
        for (int32_t I = 0; I < 1000 && Form->Lines()->FCount != 0; ++I)
            Form->DXTimerTimer(Form->DXTimer, 16);
        ASSERT_EQ(Form->Lines()->FCount, 0);
    }

    TScratchDir Scratch;
    std::unique_ptr<TForm1> Form;
};

const QString WaitMessage = "Дождитель окончания отрисовки всех строк или нажмите \"Очистить\"!";

TEST_F(SceneWindow, TheButtonsWalkThroughTheScenesLinesThenWaitAndClear) {
    Show(Typed({"ab", "c"}));
    EXPECT_TRUE(Click(Form->Button1).empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(Click(Form->Button3).empty());
    EXPECT_EQ(Form->LineIndex, 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "c"}));
    EXPECT_EQ(Click(Form->Button3), std::vector<QString>{WaitMessage}) << "after the scene's last line";
    EXPECT_EQ(Form->LineIndex, 1);
    FramesUntilAllEnded();
    EXPECT_TRUE(Click(Form->Button3).empty());
    EXPECT_EQ(Form->LineIndex, -1);
    EXPECT_TRUE(Click(Form->Button3).empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
}

TEST_F(SceneWindow, ASceneOfOneLineWaitsAtTheFirstPress) {
    Show(Typed({"ab"}));
    Click(Form->Button1);
    EXPECT_EQ(Click(Form->Button3), std::vector<QString>{WaitMessage});
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
}

// The wait message is a plain box centred on the screen whatever the canvas, its text whole, and never
// wider than the window: wrapped where the window is narrower than its line.
struct TWaitCase {
    const char* Name;
    int32_t Width, Height; // the canvas
    friend void PrintTo(const TWaitCase& C, std::ostream* Out) { *Out << C.Name; }
};

class WaitMessageBox : public SceneWindow, public testing::WithParamInterface<TWaitCase> {};

TEST_P(WaitMessageBox, IsCentredOnTheScreenNoWiderThanTheWindowWithItsWholeText) {
    TScene Scene = Typed({"ab"});
    Scene.Width = GetParam().Width;
    Scene.Height = GetParam().Height;
    Show(std::move(Scene));
    Click(Form->Button1);
    QRect Place;
    QString Shown;
    const auto Boxes = ClosingBoxes([&] { QTest::mouseClick(Form->Button3, Qt::LeftButton); },
                                    [&] {
                                        const QWidget* Box = QApplication::activeModalWidget();
                                        Place = Box->geometry();
                                        if (const auto* Label = Box->findChild<QLabel*>("qt_msgbox_label"))
                                            Shown = Label->text();
                                    });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Shown, WaitMessage);
    const QRect Window = Form->geometry();
    EXPECT_LE(Place.width(), Window.width()) << "box " << Place.width() << " wide, window " << Window.width();
    const QPoint Centre = Form->screen()->availableGeometry().center();
    EXPECT_LE(std::abs(Place.center().x() - Centre.x()), 1) << "centred on the screen";
    EXPECT_LE(std::abs(Place.center().y() - Centre.y()), 1) << "centred on the screen";
}

const TWaitCase WaitCases[] = {
    {"BuiltInCanvas", 673, 345},
    {"CanvasNarrowerThanTheMessage", 100, 40},
};
INSTANTIATE_TEST_SUITE_P(Canvases, WaitMessageBox, testing::ValuesIn(WaitCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A self-playing show: line 0 without a time added by "Создать", two lines of the same time in file order in
// the frame their time gives at the timer's rate, a line without a time only by the button.
TEST_F(SceneWindow, AutoplayPressesCreateAndAddsEachTimedLineInItsFrame) {
    TScene Scene = Typed({"ab", "cd", "ef", "gh"});
    Scene.Lines[1].At = Scene.Lines[2].At = 0.05;
    Show(Scene, SelfPlaying());
    EXPECT_EQ(Form->Lines(), nullptr) << "nothing before the first frame";
    Frames(1);
    ASSERT_NE(Form->Player(), nullptr);
    EXPECT_DOUBLE_EQ(Form->Player()->Rate(), Form->DXTimer->Rate()) << "frames counted at the timer's rate";
    EXPECT_TRUE(Form->Button3->isEnabled());
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
    const int64_t Due = Form->Player()->StartFrame(1);
    ASSERT_GT(Due, 2);
    Frames(int32_t(Due) - 2);
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
    Frames(1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd", "ef"})) << "in frame " << Due;

    // The buttons keep working: the next line of the walk, then the show again from its beginning.
    Click(Form->Button3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd", "ef", "cd"}));
    Click(Form->Button1);
    EXPECT_EQ(Form->LineIndex, 1) << "\"Создать\" leaves the walk where it stood";
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"}) << "\"Создать\" adds line 0 itself";
    EXPECT_EQ(Form->Lines()->FList[0]->FLetters[0].Counter, 0) << "to be drawn first in the show's frame 1";
    Frames(1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
    EXPECT_EQ(Form->Lines()->FList[0]->FLetters[0].Counter, 1);
    Frames(int32_t(Due) - 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd", "ef"}));
    for (int32_t I = 0; I < 500 && Form->Lines()->FCount != 0; ++I) {
        Frames(1);
        for (const std::string& Text : Texts()) ASSERT_NE(Text, "gh") << "only the button adds it";
    }
    EXPECT_TRUE(Form->Show->Ended());
    Frames(200);
    EXPECT_TRUE(Texts().empty()) << "without --loop the show stays ended";
}

// Each round of a looping show begins with a fresh manager and plays the same frames again.
TEST_F(SceneWindow, LoopStartsTheShowAgainOnceEveryLineHasEnded) {
    TScene Scene = Typed({"ab", "c"});
    Scene.Lines[1].At = 0.1;
    Show(Scene, SelfPlaying(true));
    std::vector<int32_t> RoundStarts;
    std::vector<std::vector<std::string>> Round, FirstRound;
    for (int32_t Frame = 1; Frame <= 300; ++Frame) {
        Frames(1);
        if (Form->Player()->Frame() == 1) {
            RoundStarts.push_back(Frame);
            if (RoundStarts.size() == 2) FirstRound = Round;
            if (RoundStarts.size() == 3) {
                EXPECT_EQ(Round, FirstRound) << "the second round";
            }
            Round.clear();
        }
        Round.push_back(Texts());
    }
    ASSERT_GE(RoundStarts.size(), 3u);
    EXPECT_EQ(FirstRound.front(), std::vector<std::string>{"ab"});
    EXPECT_TRUE(FirstRound.back().empty()) << "a round ends when its last line has ended";
    EXPECT_EQ(RoundStarts[2] - RoundStarts[1], RoundStarts[1] - RoundStarts[0]);
}

// A looping show with a length starts again after it, even with a line held for as long as it runs.
TEST_F(SceneWindow, LoopStartsAShowWithALengthAgainAfterIt) {
    TScene Scene = Typed({"ab"});
    Scene.Lines[0].Hold = INFINITY;
    Scene.Length = 0.5;
    Show(Scene, SelfPlaying(true));
    Frames(1);
    const int64_t Length = std::llround(0.5 * Form->DXTimer->Rate());
    std::vector<int32_t> RoundStarts{1};
    for (int32_t Frame = 2; Frame <= 3 * Length + 1; ++Frame) {
        const bool Held = Texts() == std::vector<std::string>{"ab"};
        Frames(1);
        if (Form->Player()->Frame() == 1) {
            RoundStarts.push_back(Frame);
            EXPECT_TRUE(Held) << "the line is held to the round's last frame";
        }
    }
    EXPECT_EQ(RoundStarts, (std::vector<int32_t>{1, int32_t(Length) + 1, 2 * int32_t(Length) + 1,
                                                 3 * int32_t(Length) + 1}));
}

// P pauses a self-playing show and goes on, the Right arrow draws one frame while paused, Home starts
// the show again; while paused the status line tells the time and the frame. Typed with the focus on a
// button, they press none.
TEST_F(SceneWindow, AuthoringKeysPauseStepAndRestartTheShow) {
    TScene Scene = Typed({"ab", "cd"});
    Scene.Lines[1].At = 0;
    Show(Scene, SelfPlaying());
    Frames(3);
    ASSERT_EQ(QApplication::focusWidget(), Form->Button1);
    const auto Type = [&](Qt::Key Key) { QTest::keyClick(QApplication::focusWidget(), Key); };
    const auto Status = [&] { return Form->StatusText->text().toStdString(); };
    const double Rate = Form->DXTimer->Rate();
    const auto PausedAt = [&](int64_t Frame) {
        return "Paused at " + QString::number(double(Frame - 1) / Rate, 'f', 3).toStdString() + " s, frame " +
               std::to_string(Frame);
    };
    Type(Qt::Key_P);
    EXPECT_TRUE(Form->Paused());
    EXPECT_TRUE(Form->DXTimer->Idle()) << "no frame is due while paused";
    EXPECT_EQ(Status().rfind(PausedAt(3), 0), 0u) << Status();
    Frames(5);
    EXPECT_EQ(Form->Show->FrameCount(), 3) << "the timer's frames draw nothing while paused";
    Type(Qt::Key_Right);
    EXPECT_EQ(Form->Show->FrameCount(), 4);
    EXPECT_EQ(Form->Lines()->FList[0]->FLetters[0].Counter, 4) << "one frame drawn";
    EXPECT_EQ(Status().rfind(PausedAt(4), 0), 0u) << Status();
    Type(Qt::Key_Home);
    EXPECT_EQ(Form->Show->FrameCount(), 1) << "the show from its start, its first frame drawn";
    EXPECT_EQ(Texts(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(Status().rfind(PausedAt(1), 0), 0u) << Status();
    EXPECT_TRUE(Form->Paused());
    Type(Qt::Key_P);
    EXPECT_FALSE(Form->Paused());
    EXPECT_EQ(Status(), "");
    Frames(2);
    EXPECT_EQ(Form->Show->FrameCount(), 3);
    Type(Qt::Key_Right);
    EXPECT_EQ(Form->Show->FrameCount(), 3) << "the Right arrow steps only while paused";
    Type(Qt::Key_Home);
    Frames(1);
    EXPECT_EQ(Form->Show->FrameCount(), 1) << "Home starts a running show again too";
    EXPECT_EQ(Form->LineIndex, 0) << "no button was pressed";
}

// Once its last line stands held for ever, a show draws the same frame again and again: the timer idles,
// with the line still shown; with a length to count to it runs on.
TEST_F(SceneWindow, TheFrameTimerIdlesOnceAShowHeldForEverStands) {
    for (const bool Length : {false, true}) {
        TScene Scene = Typed({"ab"});
        Scene.Lines[0].Hold = INFINITY;
        if (Length) Scene.Length = 60;
        Show(Scene, SelfPlaying());
        Tick();
        EXPECT_FALSE(Form->DXTimer->Idle()) << "the line is still typed in";
        for (int32_t I = 0; I < 100; ++I) Tick();
        EXPECT_EQ(Texts(), std::vector<std::string>{"ab"});
        EXPECT_EQ(Form->DXTimer->Idle(), !Length) << (Length ? "with" : "without") << " a length";
    }
}

// A sign: the canvas alone, scaled evenly to fit the window and centred on its background, the pointer
// hidden, and Esc or Q closes it.
TEST_F(SceneWindow, ASignShowsTheCanvasAloneScaledToFitAndEndsAtEscOrQ) {
    for (const Qt::Key Key : {Qt::Key_Escape, Qt::Key_Q}) {
        TScene Scene = Typed({"ab"});
        Scene.Width = 200;
        Scene.Height = 100;
        Scene.Background = 0x203040;
        TPlayOptions Play = SelfPlaying();
        Play.FullScreen = true;
        Show(Scene, Play);
        Form->resize(1000, 800);
        EXPECT_EQ(Form->DXDraw->geometry(), QRect(0, 150, 1000, 500)) << "twice as large, in the middle";
        for (QWidget* Part :
             std::initializer_list<QWidget*>{Form->Button1, Form->Button2, Form->Button3, Form->Bevel1})
            EXPECT_FALSE(Part->isVisible());
        EXPECT_EQ(Form->cursor().shape(), Qt::BlankCursor);
        EXPECT_EQ(Form->palette().color(QPalette::Window), QColor(0x20, 0x30, 0x40));
        Frames(5);
        EXPECT_FALSE(Texts().empty()) << "it plays by itself";
        Form->activateWindow();
        QTest::keyClick(Form.get(), Key);
        EXPECT_FALSE(Form->isVisible()) << QKeySequence(Key).toString().toStdString() << " ends the sign";
    }
}

// The frame timer idles once nothing can change, but not while a self-playing show has timed lines to
// come with none running, nor once a looping show has ended: that frame starts it again.
TEST_F(SceneWindow, TheFrameTimerRunsWhileTimedLinesAreToComeAndIdlesOnceTheShowHasEnded) {
    for (const bool Loop : {false, true}) {
        TScene Scene = Typed({"ab", "c"});
        Scene.Lines[1].At = 1.0;
        // Random hide ends with the line gone: the last frames draw nothing, so the area is all filled.
        for (TSceneLine& Line : Scene.Lines) Line.Effect = 12;
        Show(Scene, SelfPlaying(Loop));
        EXPECT_FALSE(Form->DXTimer->Idle()) << "the show's first frame is due";
        Tick();
        int32_t FramesWithoutLines = 0;
        while (!Form->Player()->AllStarted()) {
            ASSERT_FALSE(Form->DXTimer->Idle()) << "frame " << Form->Player()->Frame();
            if (Form->Lines()->FList.empty()) ++FramesWithoutLines;
            Tick();
        }
        EXPECT_GT(FramesWithoutLines, 10) << "line 0 ends long before line 1 comes";
        if (!Loop) {
            EXPECT_TRUE(TicksUntilIdle());
            EXPECT_TRUE(Form->Show->Ended());
            continue;
        }
        while (!Form->Show->Ended()) Tick();
        EXPECT_FALSE(Form->DXTimer->Idle()) << "the looping show's next round is due";
        Tick();
        EXPECT_EQ(Form->Player()->Frame(), 1);
    }
}

// Whether the frame timer ticks while another application is active: the demonstration waits for its
// window, a show that plays by itself or is watched while its scene is edited elsewhere goes on.
struct TInactiveCase {
    const char* Name;
    bool AutoPlay, Watch;
    bool PlaysWhileInactive;
};

std::ostream& operator<<(std::ostream& Out, const TInactiveCase& Case) { return Out << Case.Name; }

class InactiveWindow : public SceneWindow, public testing::WithParamInterface<TInactiveCase> {
protected:
    static void Activate(QWindow* Window) {
        QWindowSystemInterface::handleWindowActivated(Window, Qt::ActiveWindowFocusReason);
        QCoreApplication::processEvents();
    }
    // Waits for Count ticks of the frame timer from now.
    bool Ticks(int32_t Count) {
        const int32_t Until = FTicks + Count;
        return QTest::qWaitFor([&] { return FTicks >= Until; }, 5000);
    }
    void CountTicks() {
        auto Frame = Form->DXTimer->OnTimer;
        Form->DXTimer->OnTimer = [this, Frame](QObject* Sender, int32_t LagCount) {
            ++FTicks;
            Frame(Sender, LagCount);
        };
    }
    int32_t FTicks = 0;
};

TEST_P(InactiveWindow, TheFrameTimerPausesOnlyForTheDemonstration) {
    const TInactiveCase& Case = GetParam();
    // A typewriter line of 200 letters runs for a thousand frames.
    TScene Scene = Typed({std::string(200, 'a')});
    TPlayOptions Play = SelfPlaying();
    Play.AutoPlay = Case.AutoPlay;
    Play.Watch = Case.Watch;
    Show(Scene, Play);
    Click(Form->Button1);
    CountTicks();
    Form->DXTimer->SetEnabled(true);
    ASSERT_TRUE(Ticks(3)) << "the active window's frames";

    Activate(nullptr);
    ASSERT_NE(QGuiApplication::applicationState(), Qt::ApplicationActive);
    if (Case.PlaysWhileInactive) {
        EXPECT_TRUE(Ticks(3)) << "the show stopped while another application was active";
        const int32_t Lit = LitPixels(Form->DXDraw->Surface());
        EXPECT_TRUE(Ticks(10));
        EXPECT_GT(LitPixels(Form->DXDraw->Surface()), Lit) << "the line goes on being typed";
        return;
    }
    const int32_t Before = FTicks;
    QTest::qWait(300);
    EXPECT_EQ(FTicks, Before) << "the demonstration went on while another application was active";
    Activate(Form->windowHandle());
    EXPECT_TRUE(Ticks(3)) << "the demonstration goes on once its window is active again";
}

const TInactiveCase InactiveCases[] = {
    {"Demonstration", false, false, false},
    {"AutoPlay", true, false, true},
    {"Watch", false, true, true},
    {"AutoPlayAndWatch", true, true, true},
};
INSTANTIATE_TEST_SUITE_P(Options, InactiveWindow, testing::ValuesIn(InactiveCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A scene file watched on disk; saves wait for the file system's notification, frames come from the test.
class WatchedScene : public SceneWindow {
protected:
    static std::string SceneText(const std::string& Text, const std::string& Font = "") {
        return (Font.empty() ? "" : "font = '" + Font + "'\n") + "[[line]]\nx = 0\ny = 0\ntext = '" + Text +
               "'\neffect = 'typewriter'\n[[line]]\nx = 0\ny = 10\ntext = 'second'\neffect = 1\n";
    }
    // As most editors save: the new text under another name, renamed over the old file.
    static void SaveByRenaming(const std::string& Text) {
        std::ofstream("scene.toml.new", std::ios::binary) << Text;
        std::filesystem::rename("scene.toml.new", "scene.toml");
    }
    static void SaveInPlace(const std::string& Text) {
        std::ofstream("scene.toml", std::ios::binary) << Text;
    }
    void StartWatching(const std::string& Text, TPlayOptions Play = {}) {
        SaveInPlace(Text);
        WriteTestStrip(2, 2);
        Play.Watch = true;
        Show(ReadScene("scene.toml"), std::move(Play));
    }
    // Waits for the reload that makes line 0's text Text.
    testing::AssertionResult ReloadedTo(const std::string& Text) {
        if (QTest::qWaitFor([&] { return Form->Scene().Lines.at(0).Text == Text; }, 5000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no reload to \"" << Text << "\"";
    }
};

TEST_F(WatchedScene, EverySaveReplacesTheSceneAndStartsItAgain) {
    StartWatching(SceneText("one"));
    ASSERT_NE(Form->StatusText, nullptr);
    EXPECT_TRUE(Form->StatusText->text().isEmpty());
    EXPECT_EQ(Form->StatusText->font(), Form->font());
    EXPECT_TRUE(QRect(0, 401, 709, 53).contains(Form->StatusText->geometry()))
        << "the strip below the buttons";
    EXPECT_EQ(Form->size(), QSize(709, 454));
    Click(Form->Button1);
    Click(Form->Button3);
    ASSERT_TRUE(TicksUntilIdle()) << "the lines end";

    // Written in place, then twice renamed over the old file: the watch must follow the new files.
    SaveInPlace(SceneText("two"));
    ASSERT_TRUE(ReloadedTo("two"));
    EXPECT_EQ(Form->LineIndex, 0) << "the walk starts again";
    EXPECT_FALSE(Form->DXTimer->Idle()) << "the frame that presses \"Создать\" is due";
    Frames(1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"two"}) << "\"Создать\" with the new scene";
    SaveByRenaming(SceneText("three"));
    ASSERT_TRUE(ReloadedTo("three"));
    SaveByRenaming(SceneText("four"));
    ASSERT_TRUE(ReloadedTo("four"));
    Frames(1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"four"});
    Click(Form->Button3);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"four", "second"}));

    // The scene's font is watched too, and a new scene may name another.
    WriteTestStrip(3, 3);
    std::filesystem::rename("Font.bmp", "Other.bmp");
    SaveByRenaming(SceneText("five", "Other.bmp"));
    ASSERT_TRUE(ReloadedTo("five"));
    Frames(1);
    EXPECT_EQ(Form->Lines()->Context().LetterWidth, 3);
    WriteTestStrip(4, 4);
    std::filesystem::rename("Font.bmp", "Other.bmp");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            Frames(1);
            return Form->Lines() && Form->Lines()->Context().LetterWidth == 4;
        },
        5000))
        << "the font's change";
    EXPECT_EQ(Texts(), std::vector<std::string>{"five"});
}

// A save that changes the canvas gives the window an area of the new size and background, laid out anew,
// and the show starts again on it.
TEST_F(WatchedScene, ASaveOfAnotherCanvasGivesTheWindowItsArea) {
    StartWatching(SceneText("one"), SelfPlaying());
    Frames(1);
    ASSERT_EQ(Texts(), std::vector<std::string>{"one"});
    SaveByRenaming("width = 320\nheight = 200\nbackground = '#204060'\n" + SceneText("two"));
    ASSERT_TRUE(ReloadedTo("two"));
    EXPECT_EQ(Form->Lines(), nullptr) << "the lines on the old area go with it";
    EXPECT_EQ(Form->size(), QSize(377, 309));
    EXPECT_EQ(Form->DXDraw->geometry(), QRect(26, 16, 320, 200));
    EXPECT_EQ(Form->Button1->geometry(), QRect(8, 231, 75, 25));
    EXPECT_TRUE(QRect(0, 256, 377, 53).contains(Form->StatusText->geometry()))
        << "the strip below the buttons";
    ASSERT_TRUE(Form->DXDraw->CanDraw());
    EXPECT_EQ(Form->DXDraw->Surface().Width(), 320);
    EXPECT_EQ(Form->DXDraw->Height(), 200);
    Frames(1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"two"}) << "the show again, on the new canvas";
    EXPECT_EQ(Form->DXDraw->Surface().Pixel(319, 199), 0x204060u);
    // And back to the scene without a canvas: the built-in window's size again.
    SaveByRenaming(SceneText("three"));
    ASSERT_TRUE(ReloadedTo("three"));
    EXPECT_EQ(Form->size(), QSize(709, 454));
    EXPECT_EQ(Form->DXDraw->geometry(), QRect(16, 16, 673, 345));
    Frames(1);
    EXPECT_EQ(Form->DXDraw->Surface().Pixel(672, 344), 0u);
}

// The status line shows where the problem is and what it is, and loses the end of a message too long for
// it: the file is named without its folder, as the place starts a compiler's message.
TEST_F(WatchedScene, TheStatusLineShowsThePlaceAndTheCauseFirst) {
    const std::filesystem::path Folder = "a folder whose name alone would fill much of the status line";
    std::filesystem::create_directory(Folder);
    WriteTestStrip(2, 2);
    const auto Save = [&](const std::string& Effect) {
        std::ofstream(Folder / "w.toml.new", std::ios::binary)
            << "[[line]]\nx = 0\ny = 0\ntext = 'one'\neffect = '" + Effect + "'\n";
        std::filesystem::rename(Folder / "w.toml.new", Folder / "w.toml");
    };
    Save("typewriter");
    TPlayOptions Play;
    Play.Watch = true;
    Show(ReadScene((Folder / "w.toml").string()), Play);
    testing::internal::CaptureStderr();
    Save("sparkle");
    const bool Shown = QTest::qWaitFor([&] { return !Form->StatusText->text().isEmpty(); }, 5000);
    const std::string Printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Shown);
    EXPECT_EQ(Printed.rfind((Folder / "w.toml").string() + ":5:10: error: unknown effect \"sparkle\"", 0), 0u)
        << "stderr has the whole message: " << Printed;

    const QString Status = Form->StatusText->text();
    const QString Start = "w.toml:5:10: error: unknown effect \"sparkle\"; the effects are \"typewriter\"";
    EXPECT_TRUE(Status.startsWith(Start)) << Status.toStdString();
    EXPECT_TRUE(Status.endsWith(QChar(0x2026))) << "elided at its end: " << Status.toStdString();
    EXPECT_LE(Form->StatusText->fontMetrics().horizontalAdvance(Status), Form->StatusText->width());
    EXPECT_TRUE(Form->StatusText->toolTip().startsWith(Start));
    EXPECT_TRUE(Form->StatusText->toolTip().endsWith("\"fade out\" and \"random hide\""))
        << "the tooltip has all of the first line";
}

// A save that loads with a warning plays, and the warning goes to stderr as at the start; the status line
// is for saves that do not load.
TEST_F(WatchedScene, ASaveWithAWarningPlaysAndPrintsIt) {
    StartWatching(SceneText("one"), SelfPlaying());
    testing::internal::CaptureStderr();
    SaveByRenaming("[[line]]\nx = 700\ny = 0\ntext = 'two'\neffect = 1\n");
    const bool Reloaded = ReloadedTo("two");
    const std::string Printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Reloaded);
    EXPECT_EQ(Printed,
              "scene.toml:2:5: warning: the line ends wholly outside the 673 × 345 drawing area, at x 700 "
              "to 705 and y 0 to 1: every effect ends with its line at its x and y\n"
              "    2 | x = 700\n"
              "      |     ^~~\n");
    EXPECT_TRUE(Form->StatusText->text().isEmpty());
}

TEST_F(WatchedScene, ABrokenSaveKeepsTheOldSceneAndSaysWhyUntilAGoodOne) {
    StartWatching(SceneText("one"), SelfPlaying());
    Frames(1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"one"});
    testing::internal::CaptureStderr();
    SaveByRenaming(SceneText("one") + "efect = 1\n");
    const bool Shown = QTest::qWaitFor([&] { return !Form->StatusText->text().isEmpty(); }, 5000);
    const std::string Printed = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Shown);
    const std::string Error =
        "scene.toml:11:1: error: unknown key \"efect\" in a line; did you mean \"effect\"?";
    EXPECT_EQ(Form->StatusText->text().toStdString(), Error);
    EXPECT_EQ(Printed, Error + "\n   11 | efect = 1\n      | ^~~~~\n");
    EXPECT_EQ(Form->Scene().Lines.at(0).Text, "one");
    Frames(1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"one"}) << "the old show goes on, not again";
    EXPECT_EQ(Form->Player()->Frame(), 2);

    // Removed, then made anew: only the folder can tell of its return.
    std::filesystem::remove("scene.toml");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusText->text().endsWith("no such file"); }, 5000));
    SaveInPlace(SceneText("two"));
    ASSERT_TRUE(ReloadedTo("two"));
    EXPECT_TRUE(Form->StatusText->text().isEmpty());
    Frames(1);
    EXPECT_EQ(Form->Player()->Frame(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{"two"});
}

// A scene in font files: a save of the font file that line 0 is set in sets the letters again, and the scene
// starts again; for the scene's [font], and for a [fonts.NAME] that the line names.
struct TFontSave {
    const char* Name;
    std::string Fonts; // the scene's font tables
    std::string Line;  // what line 0 adds to its table
    std::string Saved; // the font file saved
};

std::ostream& operator<<(std::ostream& Out, const TFontSave& Case) { return Out << Case.Name; }

const TFontSave FontSaves[] = {
    {"SceneFont", "[font]\nfile = 'My.ttf'\n", "", "My.ttf"},
    {"NamedFont", "[font]\nfile = 'My.ttf'\n[fonts.title]\nfile = 'Title.ttf'\n", "font = 'title'\n",
     "Title.ttf"},
};

class WatchedFont : public WatchedScene, public testing::WithParamInterface<TFontSave> {};

TEST_P(WatchedFont, ASaveOfTheFontFileSetsTheLettersAgain) {
    const TFontSave& Case = GetParam();
    const std::string Fonts = "/usr/share/fonts/truetype/dejavu/";
    std::filesystem::copy_file(Fonts + "DejaVuSansMono.ttf", "My.ttf");
    std::filesystem::copy_file(Fonts + "DejaVuSansMono.ttf", "Title.ttf");
    std::string Text = Case.Fonts + SceneText("Wide");
    Text.insert(Text.find("effect"), Case.Line);
    StartWatching(Text, SelfPlaying());
    Frames(1);
    ASSERT_TRUE(Form->Scene().Typeface);
    EXPECT_EQ(Form->Scene().Font, "My.ttf");
    const std::shared_ptr<const TPixelImage> Before = Form->Scene().Typeface->Atlas;
    const int32_t Wide = Form->Scene().Lines[0].Places->Letters[0].Picture.Width();
    // DejaVu Sans's "W" is wider than the monospaced one's.
    std::filesystem::copy_file(Fonts + "DejaVuSans.ttf", Case.Saved + ".new");
    std::filesystem::rename(Case.Saved + ".new", Case.Saved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Scene().Typeface->Atlas != Before; }, 5000));
    EXPECT_GT(Form->Scene().Lines[0].Places->Letters[0].Picture.Width(), Wide);
    Frames(1);
    ASSERT_TRUE(Form->Lines());
    EXPECT_EQ(Form->Lines()->FList.size(), 1u) << "\"Создать\" with the new letters";
}

INSTANTIATE_TEST_SUITE_P(Fonts, WatchedFont, testing::ValuesIn(FontSaves),
                         [](const testing::TestParamInfo<TFontSave>& Info) {
                             return std::string(Info.param.Name);
                         });

// A save that names a font file not there yet does not load; once the file is made, the scene loads.
TEST_F(WatchedScene, AFontFileMadeAfterTheSaveThatNamesItLoadsTheScene) {
    const std::string Fonts = "/usr/share/fonts/truetype/dejavu/";
    StartWatching(SceneText("one"), SelfPlaying());
    std::string Text = SceneText("two");
    Text.insert(Text.find("effect"), "font = 'title'\n");
    testing::internal::CaptureStderr();
    SaveByRenaming("[font]\nfile = 'My.ttf'\n[fonts.title]\nfile = 'Title.ttf'\n" + Text);
    const bool Shown = QTest::qWaitFor([&] { return !Form->StatusText->text().isEmpty(); }, 5000);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(Shown) << "My.ttf is missing";
    // Each made whole under another name and renamed into place, as a save is.
    const auto Make = [&](const std::string& From, const std::string& To) {
        std::filesystem::copy_file(Fonts + From, To + ".new");
        std::filesystem::rename(To + ".new", To);
    };
    Make("DejaVuSans.ttf", "My.ttf");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->StatusText->text().contains("Title.ttf"); }, 5000))
        << Form->StatusText->text().toStdString();
    Make("DejaVuSansMono.ttf", "Title.ttf");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Scene().Typeface.has_value(); }, 5000));
    EXPECT_TRUE(Form->StatusText->text().isEmpty());
    EXPECT_EQ(Form->Scene().Lines.at(0).FontName, "title");
}

// --rate: the frame timer paces at it whatever the screen says, and a self-playing show counts its times
// in its frames.
TEST_F(SceneWindow, AFixedRatePacesTheFramesAndCountsTheTimes) {
    TScene Scene = Typed({"ab", "cd"});
    Scene.Lines[1].At = 0.5;
    TPlayOptions Play = SelfPlaying();
    Play.Rate = 30;
    Show(Scene, Play);
    EXPECT_DOUBLE_EQ(Form->DXTimer->Rate(), 30);
    Frames(1);
    ASSERT_NE(Form->Player(), nullptr);
    EXPECT_DOUBLE_EQ(Form->Player()->Rate(), 30);
    EXPECT_EQ(Form->Player()->StartFrame(1), 16) << "half a second at 30 frames a second, and one";
}

// A scene's canvas in the window: the drawing area, its bevel and the buttons laid out around it as in
// the built-in window, and the area cleared to the scene's background from the first paint.
struct TCanvasLayout {
    const char* Name;
    int32_t Width, Height;
    QSize Window;
    QRect Area, Bevel;
    int ButtonsTop;
};

std::ostream& operator<<(std::ostream& Out, const TCanvasLayout& Case) { return Out << Case.Name; }

class CanvasWindow : public SceneWindow, public testing::WithParamInterface<TCanvasLayout> {};

TEST_P(CanvasWindow, LaysTheWindowOutAroundTheCanvas) {
    const TCanvasLayout& C = GetParam();
    const QScreen* Screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(Screen->availableGeometry(), QRect(0, 0, 800, 800)) << "the offscreen platform's screen";
    TScene Scene = Typed({"ab"});
    Scene.Width = C.Width;
    Scene.Height = C.Height;
    Scene.Background = 0x204060;
    Show(Scene);
    EXPECT_EQ(Form->size(), C.Window);
    EXPECT_EQ(Form->DXDraw->geometry(), C.Area);
    EXPECT_EQ(Form->Bevel1->geometry(), C.Bevel);
    EXPECT_EQ(Form->Button1->geometry(), QRect(8, C.ButtonsTop, 75, 25));
    EXPECT_EQ(Form->Button2->geometry(), QRect(96, C.ButtonsTop, 75, 25));
    EXPECT_EQ(Form->Button3->geometry(), QRect(192, C.ButtonsTop, 177, 25));
    // The engine's area is the canvas, whatever size it is shown at: the rise-in starts at its foot.
    EXPECT_EQ(Form->DXDraw->Height(), C.Height);
    EXPECT_EQ(Form->DXDraw->Surface().Width(), C.Width);
    EXPECT_EQ(Form->DXDraw->Surface().Height(), C.Height);
    // No larger than the built-in area, it opens where the built-in window does, on the screen or not;
    // larger, it is kept on the screen.
    if (C.Width <= 673 && C.Height <= 345)
        EXPECT_EQ(Form->pos(), QPoint(192, 107));
    else
        EXPECT_TRUE(Screen->availableGeometry().contains(Form->frameGeometry()))
            << "the window stays on the screen";
    // What the window shows: the background everywhere in the area, the bevel's grey just outside it.
    const auto* Store = static_cast<const QImage*>(Form->backingStore()->paintDevice());
    const QImage Shown = Store->copy(C.Area);
    int64_t Wrong = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
        for (int X = 0; X < Shown.width(); ++X) Wrong += (Shown.pixel(X, Y) & 0xFFFFFFu) != 0x204060u;
    EXPECT_EQ(Wrong, 0) << "pixels of the area that are not the background";
    EXPECT_NE(Store->pixel(C.Area.left() - 1, C.Area.top()) & 0xFFFFFFu, 0x204060u);
    EXPECT_NE(Store->pixel(C.Area.right() + 1, C.Area.bottom()) & 0xFFFFFFu, 0x204060u);
}

// clang-format off
const TCanvasLayout CanvasLayouts[] = {
    // 673 × 345 in the built-in window's own place and size.
    {"TheBuiltInSize", 673, 345, {709, 454}, {16, 16, 673, 345}, {8, 8, 689, 361}, 376},
    // Narrower than the buttons' row: the window is as wide as the row, the area in its middle.
    {"Narrow", 320, 200, {377, 309}, {26, 16, 320, 200}, {18, 8, 336, 216}, 231},
    {"TheSmallest", 16, 16, {377, 125}, {178, 16, 16, 16}, {170, 8, 32, 32}, 47},
    // Wider than the 800 × 800 screen: scaled down by 748 / 1280, as far as the window's width allows.
    {"WiderThanTheScreen", 1280, 720, {784, 529}, {16, 16, 748, 420}, {8, 8, 764, 436}, 451},
    // Taller: by 643 / 4096, as far as the height allows with room for the title bar.
    {"TallerThanTheScreen", 400, 4096, {377, 752}, {155, 16, 62, 643}, {147, 8, 78, 659}, 674},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Scenes, CanvasWindow, testing::ValuesIn(CanvasLayouts),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
