// The frame timer: one tick per display refresh, while the application is active.
#pragma once

#include <QLoggingCategory> // frame timestamps for pacing measurements
#include <QObject>          // the timer lives in its window's object tree
#include <QTimer>           // the single-shot precise timer aimed at each deadline

#include <cstdint>    // LagCount
#include <functional> // the OnTimer handler
#include <memory>     // owns the notifier of the timer descriptor

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

class QWidget;
class TTimerFdNotifier;

class TDXTimer final : public QObject {
    Q_OBJECT
public:
    // Window decides which screen's refresh rate sets the period.
    explicit TDXTimer(QWidget* Window);
    ~TDXTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Enabled);
    // With ActiveOnly, no ticks while the application is inactive.
    bool ActiveOnly = true;
    // No ticks while idle either: the owner knows that a tick could show nothing new. Unlike a pause, idling
    // keeps the rhythm: the first tick after it comes at a deadline of the old one, as if none had been
    // left out.
    bool Idle() const { return FIdle; }
    void SetIdle(bool Idle);

    // The ticks a second it aims at: the fixed rate when one is set, else the refresh rate of the window's
    // screen, 60 where the screen reports none (a virtual display, the offscreen platform).
    qreal Rate() const;
    // Ticks Hz times a second whatever the screen's refresh rate; 0 follows the screen again.
    void SetFixedRate(qreal Hz);

    // Called once per tick with the milliseconds since the previous tick (at least 1).
    std::function<void(QObject* Sender, int32_t LagCount)> OnTimer;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Running() const;
    void Restart();
    void Tick();
    // Aims the timer at FDeadlineNs, or stops it; Armed tells whether it is aimed.
    void Arm();
    void Stop();
    bool Armed() const;
    // True while the timer descriptor serves.
    bool UsesFd() const;
    // Nanoseconds on the monotonic clock since the timer was made.
    qint64 NowNs() const;
    // One period of Rate(), worked out when first asked for and again when the window's screen or that
    // screen's rate changes, rather than on every tick: the window's screen is a walk through Qt's
    // window objects, and their pointers' memory has gone cold in the period between two ticks.
    qint64 PeriodNs();
    // Forgets the period, and stops watching the screen it was worked out for.
    void ForgetPeriod();

    QWidget* FWindow;
    // Where the system has one (Linux), a timer descriptor aimed at each absolute deadline in nanoseconds:
    // the event loop wakes for it as for any descriptor, and its notifier calls the tick straight away,
    // with nothing allocated or registered anew on a tick. Otherwise a precise single-shot QTimer, in
    // whole milliseconds, whose every start registers a timer with the event loop afresh.
    int FTimerFd = -1;
    bool FFdArmed = false;
    std::unique_ptr<TTimerFdNotifier> FNotifier;
    QTimer FTimer;
    qint64 FClockStartNs = 0; // the monotonic clock when the timer was made
    qint64 FDeadlineNs = 0;
    qint64 FLastTickMs = 0;
    qint64 FPeriodNs = 0; // 0 until worked out
    QMetaObject::Connection FRateWatch;
    bool FEnabled = false;
    bool FIdle = false;
    qreal FFixedRate = 0;
};
