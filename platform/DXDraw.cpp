// The drawing component: set-up on first showing, readiness and presenting through a raster paint.
#include "DXDraw.h"

#include "DXTimer.h" // the frame log, which counts the pixels each present puts on the screen

#include <QBackingStore> // the window's pixels, which a frame paints and flushes itself
#include <QPaintEvent>   // the region to paint
#include <QTransform>    // paints in device pixels
#include <QWindow>       // whether the window is on the screen

#include <algorithm> // the whole scale that fits
#include <cmath>     // the event's rectangle rounded outwards to device pixels
#include <utility>   // std::as_const, a read-only view of the back surface

namespace {

// Where the back surface goes on the widget, in device pixels. Painted in device pixels at a whole scale,
// every surface pixel becomes a square of whole device pixels: crisp at any ratio. A fractional ratio
// takes the largest whole scale that fits, centred on black, so that no part of the area is cut off.
struct TPlacement {
    qreal Ratio;  // device pixels per logical pixel
    QSize Device; // the widget
    int Scale;    // device pixels per surface pixel, each way
    QRect Target; // the picture
};

TPlacement PlacementOf(const QWidget& Widget, QSize Surface) {
    const qreal Ratio = Widget.devicePixelRatioF();
    const QSize Device = Widget.size() * Ratio;
    const int Scale =
        std::max(1, std::min(Device.width() / Surface.width(), Device.height() / Surface.height()));
    const QSize Shown = Surface * Scale;
    const QPoint Origin((Device.width() - Shown.width()) / 2, (Device.height() - Shown.height()) / 2);
    return {Ratio, Device, Scale, QRect(Origin, Shown)};
}

// The integer quotient rounded up, for N >= 0 and D > 0.
int CeilDiv(int N, int D) { return (N + D - 1) / D; }

// Paints the part of Frame's picture, and of the border, under Logical, a rectangle of the widget.
void PaintPart(QPainter& Painter, const TPlacement& Place, const QImage& Frame, const QRect& Logical) {
    // The rectangle in device pixels, rounded outwards and a pixel wider each way: at a fractional ratio
    // Qt's own rounding of it may reach that far.
    const QRect Area(QPoint(static_cast<int>(std::floor(Logical.left() * Place.Ratio)) - 1,
                            static_cast<int>(std::floor(Logical.top() * Place.Ratio)) - 1),
                     QPoint(static_cast<int>(std::ceil((Logical.left() + Logical.width()) * Place.Ratio)),
                            static_cast<int>(std::ceil((Logical.top() + Logical.height()) * Place.Ratio))));
    if (Place.Target.size() != Place.Device)
        for (const QRect& Border : QRegion(Area).subtracted(Place.Target))
            Painter.fillRect(Border, Qt::black);
    // The whole surface pixels under that part of the picture; the painter's clip keeps to the region.
    const QRect Under = Area & Place.Target;
    if (Under.isEmpty()) return;
    const QPoint Offset = Under.topLeft() - Place.Target.topLeft();
    const QPoint End = Under.bottomRight() + QPoint(1, 1) - Place.Target.topLeft();
    const QRect Part(QPoint(Offset.x() / Place.Scale, Offset.y() / Place.Scale),
                     QPoint(CeilDiv(End.x(), Place.Scale) - 1, CeilDiv(End.y(), Place.Scale) - 1));
    Painter.drawImage(QRect(Place.Target.topLeft() + Part.topLeft() * Place.Scale, Part.size() * Place.Scale),
                      Frame, Part);
}

} // namespace

TDXDraw::TDXDraw(QWidget* Parent) : QWidget(Parent) {
    // Every pixel is painted from the back surface: Qt need not clear the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(SurfaceWidth, SurfaceHeight);
}

TDXDraw::~TDXDraw() { Finalize(); }

void TDXDraw::Initialize() {
    Finalize();
    auto Device = std::make_unique<TDirectDraw>();
    auto Back = std::make_unique<TDirectDrawSurface>(*Device);
    Back->SetSize(SurfaceWidth, SurfaceHeight);
    FDirectDraw = std::move(Device);
    FSurface = std::move(Back);
    DDraw = FDirectDraw.get();
    FFrame = QImage(reinterpret_cast<const uchar*>(std::as_const(*FSurface).Bits()), SurfaceWidth,
                    SurfaceHeight, SurfaceWidth * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32);
}

void TDXDraw::Finalize() {
    FFrame = QImage();
    FSurface.reset();
    DDraw = nullptr;
    FDirectDraw.reset();
}

void TDXDraw::Flip() {
    if (!CanDraw()) return;
    // Nothing written since the last present: the screen shows this frame already.
    const TChangedRects Changed = FSurface->TakeChanged();
    if (Changed.Empty()) return;
    const TPlacement Place = PlacementOf(*this, FFrame.size());
    // Only at a whole ratio are logical pixels whole device pixels; at any other Qt rounds a logical
    // rectangle to device pixels its own way, and the whole widget is repainted.
    const int Ratio = static_cast<int>(Place.Ratio);
    if (Ratio != Place.Ratio) {
        repaint();
        qCDebug(lcFrames, "presented %d", width() * height());
        emit Presented(rect());
        return;
    }
    // The changed parts lie apart in height: one paint of just them, not of the box around them.
    QRegion Region;
    for (const TRect& R : Changed) {
        const QPoint DeviceTopLeft = Place.Target.topLeft() + QPoint(R.Left, R.Top) * Place.Scale;
        const QPoint DeviceEnd = Place.Target.topLeft() + QPoint(R.Right, R.Bottom) * Place.Scale;
        // Rounded outwards, the logical rectangle holds every device pixel of the changed part.
        Region += QRect(QPoint(DeviceTopLeft.x() / Ratio, DeviceTopLeft.y() / Ratio),
                        QPoint(CeilDiv(DeviceEnd.x(), Ratio) - 1, CeilDiv(DeviceEnd.y(), Ratio) - 1));
    }
    Present(Region);
    if (lcFrames().isDebugEnabled()) {
        int Pixels = 0;
        for (const QRect& R : Region) Pixels += R.width() * R.height();
        qCDebug(lcFrames, "presented %d", Pixels);
    }
    emit Presented(Region);
}

// A frame paints straight into the window's backing store and flushes it, past Qt's widget repaint
// machinery, which costs more per frame than the pixels do. No widget lies over the drawing area, so
// there is nothing else to paint there. While the window is not on the screen Qt is left to repaint the
// parts when it shows again.
void TDXDraw::Present(const QRegion& Region) {
    QWidget* Top = window();
    QBackingStore* Store = Top->backingStore();
    QWindow* Handle = Top->windowHandle();
    if (!Store || !Handle || !Handle->isExposed() || !isVisible()) {
        repaint(Region);
        return;
    }
    const QPoint Offset = mapTo(Top, QPoint(0, 0));
    const QRegion InWindow = Region.translated(Offset);
    Store->beginPaint(InWindow);
    {
        QPainter Painter(Store->paintDevice());
        Painter.translate(Offset);
        Painter.setClipRegion(Region);
        Paint(Painter, Region);
    }
    Store->endPaint();
    Store->flush(InWindow, Handle);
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

void TDXDraw::Paint(QPainter& Painter, const QRegion& Region) const {
    if (FFrame.isNull()) {
        for (const QRect& Part : Region) Painter.fillRect(Part, Qt::black);
        return;
    }
    const TPlacement Place = PlacementOf(*this, FFrame.size());
    Painter.setWorldTransform(QTransform::fromScale(1 / Place.Ratio, 1 / Place.Ratio), true);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Rectangle by rectangle: the parts of a region may lie far apart.
    for (const QRect& Logical : Region) PaintPart(Painter, Place, FFrame, Logical);
}
