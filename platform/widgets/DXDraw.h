// The drawing component: a widget that owns the device and the back surface, and presents the latter.
#pragma once

#include "XcbPresenter.h"                  // presenting on an X server
#include "platform/surfaces/DeviceScale.h" // how the picture fills the component's device pixels
#include "platform/surfaces/FrontBuffer.h" // what the screen shows, and what a frame changes of it
#include "platform/surfaces/Surfaces.h"    // the device, the back surface and TCustomDXDraw

#include <QPainter> // what the component is painted with
#include <QPointer> // the window the X presenter was made for, which may go first
#include <QRegion>  // the parts of the component that a frame presents
#include <QWidget>  // the component is a plain raster widget

#include <exception>  // what a failed set-up reports
#include <functional> // the set-up failure hook
#include <memory>     // owns the device and the back surface
#include <vector>     // the rectangles a frame presents

class QBackingStore;

class TDXDraw final : public QWidget, public TCustomDXDraw {
    Q_OBJECT
public:
    // A drawing area of AreaWidth × AreaHeight pixels (each above 0), cleared to Background (0x00RRGGBB)
    // from the start. The component is as large as the area until it is given another size with
    // setFixedSize: the picture then fills it, scaled.
    TDXDraw(QWidget* Parent, int32_t AreaWidth, int32_t AreaHeight, uint32_t Background = 0);
    ~TDXDraw() override;

    // Another area: its size and background. An initialised component makes its device and back surface
    // anew, and what was made on the old device loses its pixels.
    void SetArea(int32_t AreaWidth, int32_t AreaHeight, uint32_t Background);
    int32_t AreaWidth() const { return FAreaWidth; }
    int32_t AreaHeight() const { return FAreaHeight; }
    uint32_t Background() const { return FBackground; }
    // The drawing area's height, whatever size the component is shown at.
    int32_t Height() const override { return FAreaHeight; }

    // Makes the device and the back surface, cleared to the background, which the screen shows from the
    // first paint. Runs by itself on the first showing.
    void Initialize();
    // Gives up the back surface and the device.
    void Finalize();
    // True when the component is initialised and has its back surface.
    bool CanDraw() const { return FSurface && FSurface->HasPixels(); }
    TDirectDrawSurface& Surface() { return *FSurface; }
    const TDirectDrawSurface& Surface() const { return *FSurface; }
    // Presents, now, the pixels of the back surface that differ from what the screen shows; nothing if
    // none do.
    void Flip();

    // Called when Initialize fails on the first showing; the component stays uninitialised.
    std::function<void(const std::exception&)> OnInitializeError;

signals:
    // A Flip presented Rects of the back surface, which are the component's own coordinates.
    void Presented(const std::vector<TRect>& Rects);

protected:
    void showEvent(QShowEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // How the picture fills the component at its current device pixel ratio.
    const TDeviceScale& Scale();
    // The component's top-left pixel in its window's device pixels, at the ratio of the last Scale().
    QPoint DeviceOrigin() const;
    // Puts Rects of the front buffer on the screen now.
    void Present(const std::vector<TRect>& Rects);
    // Through the X connection; false where there is none to write to.
    bool PresentToX(QWindow& Handle, const TDeviceScale& S, const std::vector<TRect>& Rects);
    // Through the window's backing store.
    void PresentToStore(QBackingStore& Store, const QRegion& Region);
    // Paints Region, in the component's own coordinates, from the front buffer.
    void Paint(QPainter& Painter, const QRegion& Region);

    int32_t FAreaWidth, FAreaHeight;
    uint32_t FBackground;
    std::unique_ptr<TDirectDraw> FDirectDraw;
    std::unique_ptr<TDirectDrawSurface> FSurface;
    TFrontBuffer FFront;
    TDeviceScale FScale;
    qreal FScaleRatio = 0; // the ratio FScale was made for
    QSize FScaleSize;      // and the component's size
    std::unique_ptr<TXcbPresenter> FX;
    QPointer<QWindow> FXWindow;     // the window FX was made, or found impossible, for
    std::vector<uint32_t> FStaging; // a rectangle's device pixels on their way to the X server
    bool FShown = false;
};
