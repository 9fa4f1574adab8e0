// The drawing component: set-up on first showing, readiness and presenting through a raster paint.
#include "DXDraw.h"

#include <QPaintEvent> // the region to paint
#include <QPainter>    // draws the back surface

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
    // Nearest-pixel scaling keeps glyph edges crisp on high-density screens.
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Painter.drawImage(rect(), FFrame);
}
