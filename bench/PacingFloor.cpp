// The floor of frame pacing: a Qt Widgets window of the demo's size whose 60 Hz precise timer does
// nothing, so that bench/pacing.sh can set the demo's CPU beside the least that waking 60 times a second
// costs on the same machine in the same run. With --put, each tick also puts one rectangle of new pixels
// into the window through the X connection Qt holds, as the demo presents a frame: the least that waking
// and presenting cost. With --shm, the rectangle goes through the MIT-SHM extension instead: two shared
// images used in turn, each written again only once the server's completion event for its last put has
// come back, the way a program would present without sending its pixels down the socket.
#include <QAbstractNativeEventFilter> // the completion events of --shm
#include <QApplication>  // the widgets' event loop, and the X connection it holds
#include <QElapsedTimer> // the monotonic clock the deadlines are measured on
#include <QTimer>        // the single-shot precise timer aimed at each deadline
#include <QWidget>       // the window

#include <xcb/shm.h> // the shared-memory put of --shm
#include <xcb/xcb.h> // the put of --put

#include <sys/shm.h> // the shared segments of --shm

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

// One shared-memory put a tick, of pixels that change every time, into one of two images in turn; an
// image whose last put the server has not yet reported complete is not written, and the tick is left
// out (counted in FBusy).
class TShmPut final : public QAbstractNativeEventFilter {
public:
    explicit TShmPut(QWidget& Window)
        : FConnection(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection()),
          FWindow(static_cast<xcb_window_t>(Window.winId())), FGc(xcb_generate_id(FConnection)) {
        const uint32_t NoExposures = 0;
        xcb_create_gc(FConnection, FGc, FWindow, XCB_GC_GRAPHICS_EXPOSURES, &NoExposures);
        FEvent = xcb_get_extension_data(FConnection, &xcb_shm_id)->first_event + XCB_SHM_COMPLETION;
        for (TImage& I : FImages) {
            I.Id = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
            I.Pixels = static_cast<uint32_t*>(shmat(I.Id, nullptr, 0));
            shmctl(I.Id, IPC_RMID, nullptr); // gone once both sides have detached
            I.Seg = xcb_generate_id(FConnection);
            xcb_shm_attach(FConnection, I.Seg, static_cast<uint32_t>(I.Id), 0);
        }
        qApp->installNativeEventFilter(this);
    }
    void operator()() {
        TImage& I = FImages[FNext];
        if (I.Busy) {
            ++FBusy;
            return;
        }
        FNext ^= 1;
        ++I.Pixels[0];
        I.Busy = true;
        xcb_shm_put_image(FConnection, FWindow, FGc, PutWidth, PutHeight, 0, 0, PutWidth, PutHeight, 0, 0,
                          24, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, I.Seg, 0);
        xcb_flush(FConnection);
    }
    bool nativeEventFilter(const QByteArray&, void* Message, qintptr*) override {
        const auto* Event = static_cast<const xcb_generic_event_t*>(Message);
        if ((Event->response_type & 0x7F) != FEvent) return false;
        const auto* Done = reinterpret_cast<const xcb_shm_completion_event_t*>(Event);
        for (TImage& I : FImages)
            if (I.Seg == Done->shmseg) I.Busy = false;
        return true;
    }
    int64_t FBusy = 0;

private:
    static constexpr size_t Bytes = size_t(PutWidth) * PutHeight * 4;
    struct TImage {
        int Id = -1;
        uint32_t* Pixels = nullptr;
        xcb_shm_seg_t Seg = 0;
        bool Busy = false;
    };
    xcb_connection_t* FConnection;
    xcb_window_t FWindow;
    xcb_gcontext_t FGc;
    uint8_t FEvent = 0;
    std::array<TImage, 2> FImages;
    int FNext = 0;
};

// A precise single-shot timer aimed at absolute deadlines one period apart, as the demo's frame timer
// aims it, so that both wake as often; each tick does nothing else.
class TFloorTimer final : public QObject {
public:
    TFloorTimer(std::optional<TPut> Put, std::optional<TShmPut>* Shm) : FPut(std::move(Put)), FShm(Shm) {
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
        if (FShm && *FShm) (**FShm)();
        Arm();
    }
    void Arm() {
        const qint64 Remaining = FDeadlineNs - FClock.nsecsElapsed();
        FTimer.start(static_cast<int>(std::max<qint64>(0, (Remaining + 999'999) / 1'000'000)));
    }

    std::optional<TPut> FPut;
    std::optional<TShmPut>* FShm;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FDeadlineNs = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    const bool Put = argc == 2 && std::strcmp(argv[1], "--put") == 0;
    const bool Shm = argc == 2 && std::strcmp(argv[1], "--shm") == 0;
    if (argc > 2 || (argc == 2 && !Put && !Shm)) {
        fprintf(stderr, "usage: kelvra-pacing-floor [--put | --shm]\n");
        return 2;
    }
    const auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if ((Put || Shm) && !(X11 && X11->connection())) {
        fprintf(stderr, "kelvra-pacing-floor: error: %s needs an X server\n", argv[1]);
        return 1;
    }
    if (Shm && !xcb_get_extension_data(X11->connection(), &xcb_shm_id)->present) {
        fprintf(stderr, "kelvra-pacing-floor: error: --shm needs the MIT-SHM extension\n");
        return 1;
    }
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Kelvra pacing floor"));
    Window.setFixedSize(WindowWidth, WindowHeight);
    Window.show();
    std::optional<TShmPut> ShmPut;
    if (Shm) ShmPut.emplace(Window);
    TFloorTimer Timer(Put ? std::optional<TPut>(std::in_place, Window) : std::nullopt, &ShmPut);
    const int Result = App.exec();
    if (ShmPut && ShmPut->FBusy)
        fprintf(stderr, "kelvra-pacing-floor: %lld ticks found both images busy\n",
                static_cast<long long>(ShmPut->FBusy));
    return Result;
}
