// The drawing component: a widget that owns the device and the back surface, and presents the latter.
#pragma once

#include "Surfaces.h" // the device, the back surface and TCustomDXDraw

#include <QImage>   // wraps the back surface's pixels for presenting
#include <QPainter> // what the back surface is painted with
#include <QRegion>  // the parts of the component that a frame presents
#include <QWidget>  // the component is a plain raster widget

#include <exception>  // what a failed set-up reports
#include <functional> // the set-up failure hook
#include <memory>     // owns the device and the back surface

class TDXDraw final : public QWidget, public TCustomDXDraw {
    Q_OBJECT
public:
    static constexpr int32_t SurfaceWidth = 673;
    static constexpr int32_t SurfaceHeight = 345;

    explicit TDXDraw(QWidget* Parent);
    ~TDXDraw() override;

    int32_t Height() const override { return QWidget::height(); }

    // Makes the device and the back surface, cleared to 0. Runs by itself on the first showing.
    void Initialize();
    // Gives up the back surface and the device.
    void Finalize();
    // True when the component is initialised and has its back surface.
    bool CanDraw() const { return FSurface && FSurface->HasPixels(); }
    TDirectDrawSurface& Surface() { return *FSurface; }
    // Presents, now, what changed on the back surface since the last present; nothing if nothing did.
    void Flip();

    // Called when Initialize fails on the first showing; the component stays uninitialised.
    std::function<void(const std::exception&)> OnInitializeError;

signals:
    // A Flip presented Region of the component, in its own coordinates.
    void Presented(const QRegion& Region);

protected:
    void showEvent(QShowEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    // Paints Region, in the component's own coordinates, from the back surface.
    void Paint(QPainter& Painter, const QRegion& Region) const;
    // Puts Region on the screen now.
    void Present(const QRegion& Region);

    std::unique_ptr<TDirectDraw> FDirectDraw;
    std::unique_ptr<TDirectDrawSurface> FSurface;
    QImage FFrame; // shares FSurface's pixels; no copy per frame
    bool FShown = false;
};
