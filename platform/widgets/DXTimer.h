// The frame timer: one tick per display refresh, while the application is active.
#pragma once

#include <QElapsedTimer>    // the monotonic clock that deadlines are measured on
#include <QLoggingCategory> // frame timestamps for pacing measurements
#include <QObject>          // the timer lives in its window's object tree
#include <QTimer>           // the single-shot precise timer aimed at each deadline

#include <cstdint>    // LagCount
#include <functional> // the OnTimer handler

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

class QWidget;

class TDXTimer final : public QObject {
    Q_OBJECT
public:
    // Window decides which screen's refresh rate sets the period.
    explicit TDXTimer(QWidget* Window);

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

private:
    bool Running() const;
    void Restart();
    void Tick();
    void Arm();
    qint64 PeriodNs() const;

    QWidget* FWindow;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FDeadlineNs = 0;
    qint64 FLastTickMs = 0;
    bool FEnabled = false;
    bool FIdle = false;
    qreal FFixedRate = 0;
};
