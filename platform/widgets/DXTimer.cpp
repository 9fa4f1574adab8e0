// The frame timer: absolute deadlines one refresh period apart, skipping ahead rather than bursting.
#include "DXTimer.h"

#include <QGuiApplication> // application activation
#include <QScreen>         // the refresh rate of the window's screen
#include <QWidget>         // the window whose screen is used

#include <algorithm> // std::max

Q_LOGGING_CATEGORY(lcFrames, "kelvra.frames", QtWarningMsg)

TDXTimer::TDXTimer(QWidget* Window) : QObject(Window), FWindow(Window) {
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TDXTimer::Tick);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { Restart(); });
    FClock.start();
}

void TDXTimer::SetEnabled(bool Enabled) {
    FEnabled = Enabled;
    Restart();
}

void TDXTimer::SetIdle(bool Idle) {
    if (Idle == FIdle) return;
    FIdle = Idle;
    if (!Running()) {
        FTimer.stop();
        return;
    }
    if (FTimer.isActive()) return;
    // The next deadline of the rhythm the ticks kept before.
    const qint64 Now = FClock.nsecsElapsed();
    const qint64 Period = PeriodNs();
    if (FDeadlineNs <= Now) FDeadlineNs += ((Now - FDeadlineNs) / Period + 1) * Period;
    Arm();
}

bool TDXTimer::Running() const {
    return FEnabled && !FIdle &&
           (!ActiveOnly || QGuiApplication::applicationState() == Qt::ApplicationActive);
}

// Stops, or starts counting afresh from now: a pause never makes up for the frames it missed.
void TDXTimer::Restart() {
    if (!Running()) {
        FTimer.stop();
        return;
    }
    if (FTimer.isActive()) return;
    FDeadlineNs = FClock.nsecsElapsed() + PeriodNs();
    Arm();
}

void TDXTimer::SetFixedRate(qreal Hz) { FFixedRate = Hz; }

qreal TDXTimer::Rate() const {
    if (FFixedRate > 0) return FFixedRate;
    const QScreen* Screen = FWindow->screen();
    return Screen && Screen->refreshRate() >= 1 ? Screen->refreshRate() : 60.0;
}

qint64 TDXTimer::PeriodNs() const { return static_cast<qint64>(1e9 / Rate()); }

void TDXTimer::Arm() {
    const qint64 Remaining = FDeadlineNs - FClock.nsecsElapsed();
    FTimer.start(static_cast<int>(std::max<qint64>(0, (Remaining + 999'999) / 1'000'000)));
}

void TDXTimer::Tick() {
    const qint64 Now = FClock.nsecsElapsed();
    const qint64 NowMs = Now / 1'000'000;
    const int32_t LagCount = static_cast<int32_t>(std::max<qint64>(1, NowMs - FLastTickMs));
    FLastTickMs = NowMs;
    qCDebug(lcFrames, "frame %lld", static_cast<long long>(Now));

    // Late by more than a period: aim at the next period from now instead of firing a burst.
    const qint64 Period = PeriodNs();
    FDeadlineNs += Period;
    if (FDeadlineNs <= Now) FDeadlineNs = Now + Period;

    if (OnTimer) OnTimer(this, LagCount);
    // Armed only after the handler: a modal box opened inside it holds the frames until it closes.
    if (Running()) Arm();
}
