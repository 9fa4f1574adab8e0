// The drawing component: set-up on first showing, readiness, and presenting what a frame changed.
#include "DXDraw.h"

#include "DXTimer.h" // the frame log, which counts the pixels each present puts on the screen

#include <QBackingStore>         // the window's pixels, which a frame writes and flushes itself
#include <QColor>                // the background, painted before the device is made
#include <QImage>                // the backing store's pixels, and a part of the picture to paint
#include <QPaintEvent>           // the region to paint
#include <QPlatformSurfaceEvent> // the window losing its native window, and the X presenter with it
#include <QTransform>            // paints in device pixels
#include <QWindow>               // whether the window is on the screen

#include <algorithm> // std::max, std::min
#include <cmath>     // device and logical pixels rounded outwards

namespace {

// Whole device pixels per surface pixel that replication makes at Ratio; the rest is filtered. At a
// fractional ratio, the whole number above it: the filter then reduces a picture of sharp squares, which
// keeps every edge within a device pixel of blend, where enlarging the last fraction (all of it below 2)
// would smear each edge over a pixel and a half.
int32_t WholePart(qreal Ratio) { return std::max(1, static_cast<int32_t>(std::ceil(Ratio - 1e-9))); }

// True at a ratio where every logical pixel is a square of whole device pixels.
bool WholeRatio(qreal Ratio) { return Ratio == std::floor(Ratio); }

// The logical rectangle, inside Bounds, that covers device rectangle D.
QRect LogicalCover(const TRect& D, qreal Ratio, const QRect& Bounds) {
    const QPoint TopLeft(static_cast<int>(std::floor(D.Left / Ratio)),
                         static_cast<int>(std::floor(D.Top / Ratio)));
    const QPoint End(static_cast<int>(std::ceil(D.Right / Ratio)),
                     static_cast<int>(std::ceil(D.Bottom / Ratio)));
    return QRect(TopLeft, End - QPoint(1, 1)) & Bounds;
}

// The device pixels, inside a device area of Device, that Qt may take logical rectangle L to cover: at a
// fractional ratio its own rounding of a logical rectangle may reach a pixel beyond the exact bounds.
TRect DeviceCover(const QRect& L, qreal Ratio, QSize Device) {
    const int32_t Margin = WholeRatio(Ratio) ? 0 : 1;
    return {std::max(0, static_cast<int32_t>(std::floor(L.left() * Ratio)) - Margin),
            std::max(0, static_cast<int32_t>(std::floor(L.top() * Ratio)) - Margin),
            std::min(Device.width(), static_cast<int32_t>(std::ceil((L.right() + 1) * Ratio)) + Margin),
            std::min(Device.height(), static_cast<int32_t>(std::ceil((L.bottom() + 1) * Ratio)) + Margin)};
}

TRect Intersection(const TRect& A, const TRect& B) {
    return {std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
}

// The backing store's pixels, where they are 32-bit words that opaque 0xFFRRGGBB pixels can be written
// into as they are; null for any other paint device.
QImage* StoreImage(QBackingStore& Store) {
    QPaintDevice* Device = Store.paintDevice();
    if (!Device || Device->devType() != QInternal::Image) return nullptr;
    auto* Image = static_cast<QImage*>(Device);
    const QImage::Format Format = Image->format();
    const bool Words = Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
                       Format == QImage::Format_ARGB32_Premultiplied;
    return Words ? Image : nullptr;
}

} // namespace

TDXDraw::TDXDraw(QWidget* Parent, int32_t AreaWidth, int32_t AreaHeight, uint32_t Background)
    : QWidget(Parent), FAreaWidth(AreaWidth), FAreaHeight(AreaHeight), FBackground(Background) {
    // Every pixel is painted from the front buffer: Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(AreaWidth, AreaHeight);
}

TDXDraw::~TDXDraw() { Finalize(); }

void TDXDraw::SetArea(int32_t AreaWidth, int32_t AreaHeight, uint32_t Background) {
    FAreaWidth = AreaWidth;
    FAreaHeight = AreaHeight;
    FBackground = Background;
    FScaleRatio = 0;
    setFixedSize(AreaWidth, AreaHeight);
    if (FDirectDraw) Initialize();
    update();
}

void TDXDraw::Initialize() {
    Finalize();
    auto Device = std::make_unique<TDirectDraw>();
    auto Back = std::make_unique<TDirectDrawSurface>(*Device);
    Back->SetSize(FAreaWidth, FAreaHeight);
    // What the screen shows: the back surface as it was just made, all background; and from now on, what
    // the back surface is drawn with.
    FFront.SetSize(FAreaWidth, FAreaHeight);
    if (FBackground != 0) {
        Back->Fill(FBackground);
        FFront.Update(*Back, Back->TakeChanged());
    }
    Back->SetDrawLog(&FFront.Log());
    FDirectDraw = std::move(Device);
    FSurface = std::move(Back);
    DDraw = FDirectDraw.get();
}

void TDXDraw::Finalize() {
    FFront.SetSize(0, 0);
    FSurface.reset();
    DDraw = nullptr;
    FDirectDraw.reset();
}

void TDXDraw::Flip() {
    if (!CanDraw()) return;
    // Nothing written since the last present: the screen shows this frame already.
    const TChangedRects Changed = FSurface->TakeChanged();
    if (Changed.Empty()) return;
    // Of what was written, only what differs from the screen is presented.
    const std::vector<TRect>& Differing = FFront.Update(*FSurface, Changed);
    if (lcFrames().isDebugEnabled()) {
        int64_t Pixels = 0;
        for (const TRect& R : Differing) Pixels += int64_t(R.Width()) * R.Height();
        qCDebug(lcFrames, "presented %lld of %lld compared", static_cast<long long>(Pixels),
                static_cast<long long>(FFront.Compared()));
    }
    if (Differing.empty()) return;
    Present(Differing);
    emit Presented(Differing);
}

const TDeviceScale& TDXDraw::Scale() {
    const qreal Ratio = devicePixelRatioF();
    if (Ratio != FScaleRatio || size() != FScaleSize) {
        const QSize Device = size() * Ratio;
        // Device pixels per area pixel: the ratio, times the component's size over the area's where the
        // area is shown smaller (or larger) than its own size.
        const qreal PerPixel =
            std::min(qreal(Device.width()) / FAreaWidth, qreal(Device.height()) / FAreaHeight);
        FScale = TDeviceScale(FAreaWidth, FAreaHeight, Device.width(), Device.height(), WholePart(PerPixel));
        FScaleRatio = Ratio;
        FScaleSize = size();
    }
    return FScale;
}

QPoint TDXDraw::DeviceOrigin() const {
    const QPointF Origin = QPointF(mapTo(window(), QPoint(0, 0))) * FScaleRatio;
    return Origin.toPoint();
}

// On an X server the rectangles go straight to the window; elsewhere through the backing store. While the
// window is not on the screen, Qt is left to paint the parts when it shows again.
void TDXDraw::Present(const std::vector<TRect>& Rects) {
    QWidget* Top = window();
    QBackingStore* Store = Top->backingStore();
    QWindow* Handle = Top->windowHandle();
    const bool OnScreen = Store && Handle && Handle->isExposed() && isVisible();
    const TDeviceScale& S = Scale();
    if (OnScreen && PresentToX(*Handle, S, Rects)) return;
    // The logical pixels whose device pixels the rectangles reach.
    QRegion Region;
    for (const TRect& R : Rects) Region += LogicalCover(S.DeviceRect(R), FScaleRatio, rect());
    if (!OnScreen) {
        update(Region);
        return;
    }
    PresentToStore(*Store, Region);
}

// Qt's backing store on X puts its pixels from shared memory and, before a paint touches what its last
// flush put, waits for the server to be done with them: a round trip every frame. Here a frame puts its
// few rectangles in requests that carry their pixels, and waits for nothing.
bool TDXDraw::PresentToX(QWindow& Handle, const TDeviceScale& S, const std::vector<TRect>& Rects) {
    if (FXWindow != &Handle) {
        FXWindow = &Handle;
        FX = TXcbPresenter::Make(Handle);
        if (FX) Handle.installEventFilter(this);
    }
    if (!FX) return false;
    const QPoint Origin = DeviceOrigin();
    for (const TRect& R : Rects) {
        const TRect D = S.DeviceRect(R);
        const size_t Count = static_cast<size_t>(D.Width()) * D.Height();
        if (FStaging.size() < Count) FStaging.resize(Count);
        S.Render(D, FFront.Bits(), FStaging.data(), D.Width());
        FX->Put(Origin + QPoint(D.Left, D.Top), D.Width(), D.Height(), FStaging.data());
    }
    FX->Flush();
    return true;
}

// Puts leave the backing store's pixels under the component behind, and Qt flushes an exposed window
// from its backing store without painting anything that is not marked dirty: the component is marked,
// so that it is painted anew from the front buffer first. A window that loses its X window loses the
// presenter made for it.
bool TDXDraw::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FXWindow && Event->type() == QEvent::Expose) update();
    if (Watched == FXWindow && Event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(Event)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
        FX.reset();
        FXWindow = nullptr;
    }
    return QWidget::eventFilter(Watched, Event);
}

// A frame writes straight into the window's backing store and flushes it, past Qt's widget repaint
// machinery, which costs more per frame than the pixels do. No widget lies over the drawing area, so
// there is nothing else to paint there. Where the backing store's pixels are 32-bit words they are written
// directly: the front buffer's opaque 0xFFRRGGBB is their form already, so rows are copied (or scaled)
// without a painter to set up every frame.
void TDXDraw::PresentToStore(QBackingStore& Store, const QRegion& Region) {
    QWindow* Handle = window()->windowHandle();
    const QPoint Offset = mapTo(window(), QPoint(0, 0));
    const QRegion InWindow = Region.translated(Offset);
    Store.beginPaint(InWindow);
    if (QImage* Image = StoreImage(Store)) {
        const TDeviceScale& S = Scale();
        const QSize Device(S.DeviceWidth(), S.DeviceHeight());
        const QPoint Origin = DeviceOrigin();
        const auto Pitch = static_cast<int32_t>(Image->bytesPerLine() / sizeof(uint32_t));
        // The device pixels of the component that the store holds: all of them, unless the component
        // reaches past the window.
        const TRect Held{std::max(0, -Origin.x()), std::max(0, -Origin.y()),
                         std::min(Device.width(), Image->width() - Origin.x()),
                         std::min(Device.height(), Image->height() - Origin.y())};
        // Every device pixel that Qt may have cleared for the paint is written anew.
        for (const QRect& Logical : Region) {
            const TRect D = Intersection(DeviceCover(Logical, FScaleRatio, Device), Held);
            if (D.Empty()) continue;
            auto* Target =
                reinterpret_cast<uint32_t*>(Image->scanLine(Origin.y() + D.Top)) + Origin.x() + D.Left;
            S.Render(D, FFront.Bits(), Target, Pitch);
        }
    } else {
        QPainter Painter(Store.paintDevice());
        Painter.translate(Offset);
        Painter.setClipRegion(Region);
        Paint(Painter, Region);
    }
    Store.endPaint();
    Store.flush(InWindow, Handle);
}

void TDXDraw::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (FShown) return;
    FShown = true;
    try {
        Initialize();
    } catch (const std::exception& Error) {
        Finalize();
        if (OnInitializeError) OnInitializeError(Error);
    }
}

void TDXDraw::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    Paint(Painter, Event->region());
}

void TDXDraw::Paint(QPainter& Painter, const QRegion& Region) {
    if (FFront.Width() == 0) {
        for (const QRect& Part : Region) Painter.fillRect(Part, QColor::fromRgb(FBackground));
        return;
    }
    const TDeviceScale& S = Scale();
    const QSize Device(S.DeviceWidth(), S.DeviceHeight());
    Painter.setWorldTransform(QTransform::fromScale(1 / FScaleRatio, 1 / FScaleRatio), true);
    // Rectangle by rectangle: the parts of a region may lie far apart. Each is rendered in device pixels
    // and painted one to one; its pixels are opaque, so the painter keeps them as they are.
    for (const QRect& Logical : Region) {
        const TRect D = DeviceCover(Logical, FScaleRatio, Device);
        if (D.Empty()) continue;
        QImage Part(D.Width(), D.Height(), QImage::Format_RGB32);
        S.Render(D, FFront.Bits(), reinterpret_cast<uint32_t*>(Part.bits()),
                 static_cast<int32_t>(Part.bytesPerLine() / sizeof(uint32_t)));
        Painter.drawImage(QPoint(D.Left, D.Top), Part);
    }
}
