// The frame timer against the clock: it ticks while running, not while idle or disabled, and never
// inside its own handler.
#include "platform/widgets/DXTimer.h"

#include <QElapsedTimer> // how long the ticks took
#include <QEventLoop>    // the nested loop a modal box would run inside the handler
#include <QTest>         // waits that keep the event loop running
#include <QTimer>        // the end of the nested loop
#include <QWidget>       // the window the timer's rate comes from

#include <gtest/gtest.h> // the test framework

namespace {

class TimerTest : public testing::Test {
protected:
    TimerTest() : Timer(&Window) {
        Timer.ActiveOnly = false;
        Timer.OnTimer = [this](QObject* Sender, int32_t LagCount) {
            EXPECT_EQ(Sender, &Timer);
            EXPECT_GE(LagCount, 1);
            ++Ticks;
            if (OnTick) OnTick();
        };
    }
    // Runs the event loop until Count more ticks came, for at most a second.
    bool TicksCome(int32_t Count) {
        const int32_t Until = Ticks + Count;
        QElapsedTimer Clock;
        Clock.start();
        while (Ticks < Until && Clock.elapsed() < 1000) QTest::qWait(1);
        return Ticks >= Until;
    }

    QWidget Window;
    TDXTimer Timer;
    int32_t Ticks = 0;
    std::function<void()> OnTick;
};

TEST_F(TimerTest, TicksWhileRunningAndStopsWhenIdleOrDisabled) {
    QTest::qWait(50);
    EXPECT_EQ(Ticks, 0) << "ticks before it was enabled";
    Timer.SetEnabled(true);
    EXPECT_TRUE(TicksCome(3)) << "no ticks while enabled";

    Timer.SetIdle(true);
    const int32_t AtIdle = Ticks;
    QTest::qWait(100);
    EXPECT_EQ(Ticks, AtIdle) << "ticks while idle";
    Timer.SetIdle(false);
    EXPECT_TRUE(TicksCome(3)) << "no ticks after idling";

    Timer.SetEnabled(false);
    const int32_t AtStop = Ticks;
    QTest::qWait(100);
    EXPECT_EQ(Ticks, AtStop) << "ticks while disabled";
    Timer.SetEnabled(true);
    EXPECT_TRUE(TicksCome(3)) << "no ticks after enabling again";
}

// The period follows a fixed rate set while the timer runs, from the deadline after next on.
TEST_F(TimerTest, AFixedRateSetWhileRunningTakesOver) {
    Timer.SetEnabled(true);
    ASSERT_TRUE(TicksCome(3));
    Timer.SetFixedRate(2);
    EXPECT_DOUBLE_EQ(Timer.Rate(), 2);
    const int32_t AtChange = Ticks;
    QTest::qWait(300);
    // At 60 Hz some eighteen ticks; at 2 Hz at most the one already aimed at.
    EXPECT_LE(Ticks - AtChange, 1) << "the old period still paces the ticks";
}

// A modal box opened in the handler runs an event loop of its own for many periods: the timer waits for
// the handler to return, and then goes on.
TEST_F(TimerTest, NoTickInsideTheHandler) {
    int32_t Depth = 0, Deepest = 0;
    bool Nested = false;
    OnTick = [&] {
        Deepest = std::max(Deepest, ++Depth);
        if (!Nested) {
            Nested = true;
            QEventLoop Loop;
            QTimer::singleShot(150, &Loop, &QEventLoop::quit);
            Loop.exec();
        }
        --Depth;
    };
    Timer.SetEnabled(true);
    ASSERT_TRUE(TicksCome(1));
    EXPECT_TRUE(TicksCome(3)) << "no ticks after the nested loop";
    EXPECT_EQ(Deepest, 1) << "a tick came inside the handler";
}

} // namespace
