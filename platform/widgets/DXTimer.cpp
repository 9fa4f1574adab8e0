// The frame timer: absolute deadlines one refresh period apart, skipping ahead rather than bursting.
#include "DXTimer.h"

#include <QEvent>          // the window's move to another screen, and the descriptor's readiness
#include <QGuiApplication> // application activation
#include <QScreen>         // the refresh rate of the window's screen
#include <QSocketNotifier> // the event loop's watch on the timer descriptor
#include <QWidget>         // the window whose screen is used

#include <algorithm> // std::max
#include <chrono>    // the monotonic clock

#ifdef __linux__
#include <sys/timerfd.h> // the timer descriptor
#include <unistd.h>      // read and close
#endif

Q_LOGGING_CATEGORY(lcFrames, "kelvra.frames", QtWarningMsg)

namespace {

qint64 MonotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Takes the descriptor's readiness as it arrives, without the signal that QSocketNotifier would emit
// for it.
class TTimerFdNotifier final : public QSocketNotifier {
public:
    TTimerFdNotifier(int Fd, std::function<void()> OnReady)
        : QSocketNotifier(Fd, QSocketNotifier::Read), FOnReady(std::move(OnReady)) {}

protected:
    bool event(QEvent* Event) override {
        if (Event->type() != QEvent::SockAct) return QSocketNotifier::event(Event);
        FOnReady();
        return true;
    }

private:
    std::function<void()> FOnReady;
};

TDXTimer::TDXTimer(QWidget* Window) : QObject(Window), FWindow(Window), FClockStartNs(MonotonicNs()) {
#ifdef __linux__
    // std::chrono::steady_clock is CLOCK_MONOTONIC, which the descriptor's deadlines are on.
    FTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (FTimerFd >= 0)
        FNotifier = std::make_unique<TTimerFdNotifier>(FTimerFd, [this] {
            // Read, so that the descriptor is quiet again; a one-shot timer expires once.
            uint64_t Expirations = 0;
            if (read(FTimerFd, &Expirations, sizeof Expirations) != sizeof Expirations) return;
            FFdArmed = false;
            Tick();
        });
#endif
    FTimer.setSingleShot(true);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TDXTimer::Tick);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { Restart(); });
    Window->installEventFilter(this);
}

TDXTimer::~TDXTimer() {
    FNotifier.reset();
#ifdef __linux__
    if (FTimerFd >= 0) close(FTimerFd);
#endif
}

qint64 TDXTimer::NowNs() const { return MonotonicNs() - FClockStartNs; }

void TDXTimer::SetEnabled(bool Enabled) {
    FEnabled = Enabled;
    Restart();
}

void TDXTimer::SetIdle(bool Idle) {
    if (Idle == FIdle) return;
    FIdle = Idle;
    if (!Running()) {
        Stop();
        return;
    }
    if (Armed()) return;
    // The next deadline of the rhythm the ticks kept before.
    const qint64 Now = NowNs();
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
        Stop();
        return;
    }
    if (Armed()) return;
    FDeadlineNs = NowNs() + PeriodNs();
    Arm();
}

void TDXTimer::SetFixedRate(qreal Hz) {
    FFixedRate = Hz;
    ForgetPeriod();
}

qreal TDXTimer::Rate() const {
    if (FFixedRate > 0) return FFixedRate;
    const QScreen* Screen = FWindow->screen();
    return Screen && Screen->refreshRate() >= 1 ? Screen->refreshRate() : 60.0;
}

qint64 TDXTimer::PeriodNs() {
    if (FPeriodNs) return FPeriodNs;
    FPeriodNs = static_cast<qint64>(1e9 / Rate());
    if (const QScreen* Screen = FWindow->screen())
        FRateWatch = connect(Screen, &QScreen::refreshRateChanged, this, &TDXTimer::ForgetPeriod);
    return FPeriodNs;
}

void TDXTimer::ForgetPeriod() {
    FPeriodNs = 0;
    disconnect(FRateWatch);
}

bool TDXTimer::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FWindow && Event->type() == QEvent::ScreenChangeInternal) ForgetPeriod();
    return QObject::eventFilter(Watched, Event);
}

bool TDXTimer::UsesFd() const { return FNotifier && FNotifier->isEnabled(); }

bool TDXTimer::Armed() const { return UsesFd() ? FFdArmed : FTimer.isActive(); }

void TDXTimer::Arm() {
#ifdef __linux__
    if (UsesFd()) {
        // A deadline already past expires at once; a zero time would disarm instead.
        const qint64 At = std::max<qint64>(1, FClockStartNs + FDeadlineNs);
        itimerspec Deadline{};
        Deadline.it_value.tv_sec = static_cast<time_t>(At / 1'000'000'000);
        Deadline.it_value.tv_nsec = static_cast<long>(At % 1'000'000'000);
        FFdArmed = timerfd_settime(FTimerFd, TFD_TIMER_ABSTIME, &Deadline, nullptr) == 0;
        if (FFdArmed) return;
        // The descriptor refused: the QTimer from now on.
        FNotifier->setEnabled(false);
    }
#endif
    const qint64 Remaining = FDeadlineNs - NowNs();
    FTimer.start(static_cast<int>(std::max<qint64>(0, (Remaining + 999'999) / 1'000'000)));
}

void TDXTimer::Stop() {
#ifdef __linux__
    if (UsesFd() && FFdArmed) {
        // Disarmed, with any expiration not yet read forgotten: the descriptor goes quiet.
        const itimerspec Off{};
        timerfd_settime(FTimerFd, 0, &Off, nullptr);
    }
#endif
    FFdArmed = false;
    FTimer.stop();
}

void TDXTimer::Tick() {
    const qint64 Now = NowNs();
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
