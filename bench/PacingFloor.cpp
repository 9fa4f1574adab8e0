// The floor of frame pacing: a Qt Widgets window of the demo's size whose 60 Hz precise timer does
// nothing, so that bench/pacing.sh can set the demo's CPU beside the least that waking 60 times a second
// costs on the same machine in the same run.
#include <QApplication>  // the widgets' event loop
#include <QElapsedTimer> // the monotonic clock the deadlines are measured on
#include <QTimer>        // the single-shot precise timer aimed at each deadline
#include <QWidget>       // the window

#include <algorithm> // std::max

namespace {

// The demo's window: its fixed size, and its title, by which the benchmark finds it.
constexpr int WindowWidth = 709;
constexpr int WindowHeight = 454;
constexpr qint64 PeriodNs = 1'000'000'000 / 60;

// A precise single-shot timer aimed at absolute deadlines one period apart, as the demo's frame timer
// aims it, so that both wake as often; each tick does nothing else.
class TFloorTimer final : public QObject {
public:
    TFloorTimer() {
        FTimer.setSingleShot(true);
        FTimer.setTimerType(Qt::PreciseTimer);
        connect(&FTimer, &QTimer::timeout, this, &TFloorTimer::Tick);
        FClock.start();
        FDeadlineNs = PeriodNs;
        Arm();
    }

private:
    void Tick() {
        const qint64 Now = FClock.nsecsElapsed();
        FDeadlineNs += PeriodNs;
        if (FDeadlineNs <= Now) FDeadlineNs = Now + PeriodNs;
        Arm();
    }
    void Arm() {
        const qint64 Remaining = FDeadlineNs - FClock.nsecsElapsed();
        FTimer.start(static_cast<int>(std::max<qint64>(0, (Remaining + 999'999) / 1'000'000)));
    }

    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FDeadlineNs = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Kelvra pacing floor"));
    Window.setFixedSize(WindowWidth, WindowHeight);
    Window.show();
    TFloorTimer Timer;
    return App.exec();
}
