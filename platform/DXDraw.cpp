// The drawing component: set-up on first showing, readiness and presenting through a raster paint.
#include "DXDraw.h"

#include <QPaintEvent> // the region to paint
#include <QPainter>    // draws the back surface
#include <QTransform>  // paints in device pixels

#include <algorithm> // the whole scale that fits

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
    FFrame = QImage(reinterpret_cast<const uchar*>(FSurface->Bits()), SurfaceWidth, SurfaceHeight,
                    SurfaceWidth * static_cast<int>(sizeof(uint32_t)), QImage::Format_RGB32);
}

void TDXDraw::Finalize() {
    FFrame = QImage();
    FSurface.reset();
    DDraw = nullptr;
    FDirectDraw.reset();
}

void TDXDraw::Flip() {
    if (CanDraw()) repaint();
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
    if (FFrame.isNull()) {
        Painter.fillRect(Event->rect(), Qt::black);
        return;
    }
    // Painted in device pixels at a whole scale, every surface pixel becomes a square of whole device
    // pixels: crisp at any ratio. A fractional ratio takes the largest whole scale that fits, centred on
    // black, so that no part of the area is cut off.
    const qreal Ratio = devicePixelRatioF();
    const QSize Device = size() * Ratio;
    const int Scale = std::max(1, std::min(Device.width() / SurfaceWidth, Device.height() / SurfaceHeight));
    const QSize Shown(SurfaceWidth * Scale, SurfaceHeight * Scale);
    const QRect Target(QPoint((Device.width() - Shown.width()) / 2, (Device.height() - Shown.height()) / 2),
                       Shown);
    Painter.setWorldTransform(QTransform::fromScale(1 / Ratio, 1 / Ratio));
    if (Shown != Device) Painter.fillRect(QRect(QPoint(), Device), Qt::black);
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Painter.drawImage(Target, FFrame);
}
