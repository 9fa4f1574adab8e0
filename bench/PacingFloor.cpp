// The floor of frame pacing: a Qt Widgets window of the demo's size whose 60 Hz precise timer does
// nothing, so that bench/pacing.sh can set the demo's CPU beside the least that waking 60 times a second
// costs on the same machine in the same run. With --put, each tick also puts one rectangle of new pixels
// into the window through the X connection Qt holds, as the demo presents a frame: the least that waking
// and presenting cost.
#include <QApplication>  // the widgets' event loop, and the X connection it holds
#include <QElapsedTimer> // the monotonic clock the deadlines are measured on
#include <QTimer>        // the single-shot precise timer aimed at each deadline
#include <QWidget>       // the window

#include <xcb/xcb.h> // the put of --put

#include <algorithm> // std::max
#include <array>     // the pixels put
#include <cstdio>    // the usage message
#include <cstring>   // the option's name
#include <optional>  // the put, with --put only
#include <utility>   // std::move

namespace {

// The demo's window: its fixed size, and its title, by which the benchmark finds it.
constexpr int WindowWidth = 709;
constexpr int WindowHeight = 454;
constexpr qint64 PeriodNs = 1'000'000'000 / 60;
// What --put puts: a rectangle of about the pixels a frame of the demo's script presents, some 600 to 900.
constexpr uint16_t PutWidth = 32;
constexpr uint16_t PutHeight = 29;

// One PutImage request a tick, of pixels that change every time, flushed at once: one write to the X
// server's socket, as a frame of the demo makes. Assumes a 24-bit window of 32-bit pixels, as Xvfb's.
class TPut {
public:
    explicit TPut(QWidget& Window)
        : FConnection(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()),
          FWindow(static_cast<xcb_window_t>(Window.winId())), FGc(xcb_generate_id(FConnection)) {
        const uint32_t NoExposures = 0;
        xcb_create_gc(FConnection, FGc, FWindow, XCB_GC_GRAPHICS_EXPOSURES, &NoExposures);
    }
    void operator()() {
        ++FPixels[0];
        xcb_put_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FWindow, FGc, PutWidth, PutHeight, 0, 0, 0, 24,
                      sizeof FPixels, reinterpret_cast<const uint8_t*>(FPixels.data()));
        xcb_flush(FConnection);
    }

private:
    xcb_connection_t* FConnection;
    xcb_window_t FWindow;
    xcb_gcontext_t FGc;
    std::array<uint32_t, PutWidth * PutHeight> FPixels{};
};

// A precise single-shot timer aimed at absolute deadlines one period apart, as the demo's frame timer
// aims it, so that both wake as often; each tick does nothing else.
class TFloorTimer final : public QObject {
public:
    explicit TFloorTimer(std::optional<TPut> Put) : FPut(std::move(Put)) {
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
        if (FPut) (*FPut)();
        Arm();
    }
    void Arm() {
        const qint64 Remaining = FDeadlineNs - FClock.nsecsElapsed();
        FTimer.start(static_cast<int>(std::max<qint64>(0, (Remaining + 999'999) / 1'000'000)));
    }

    std::optional<TPut> FPut;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FDeadlineNs = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    const bool Put = argc == 2 && std::strcmp(argv[1], "--put") == 0;
    if (argc > 2 || (argc == 2 && !Put)) {
        fprintf(stderr, "usage: kelvra-pacing-floor [--put]\n");
        return 2;
    }
    const auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (Put && !(X11 && X11->connection())) {
        fprintf(stderr, "kelvra-pacing-floor: error: --put needs an X server\n");
        return 1;
    }
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Kelvra pacing floor"));
    Window.setFixedSize(WindowWidth, WindowHeight);
    Window.show();
    TFloorTimer Timer(Put ? std::optional<TPut>(std::in_place, Window) : std::nullopt);
    return App.exec();
}
