// How the drawing area's picture fills its device pixels: whole pixels replicated, the rest filtered.
#pragma once

#include "Surfaces.h" // TRect

#include <cstdint> // pixel values and coordinates
#include <vector>  // the taps of each axis

// The picture of Width × Height surface pixels spread over DeviceWidth × DeviceHeight device pixels
// ("sharp bilinear"): first enlarged by pixel replication to Whole device pixels per surface pixel, then
// the rest of the way, up or down, by bilinear filtering of that enlarged picture. Filtered so, every edge
// between two surface pixels is at most a device pixel or two of blend, the same for every pixel, where
// replication alone would make some pixels wider than others. Where the device size is Whole times the
// surface size it is pure replication, exact.
class TDeviceScale {
public:
    TDeviceScale() = default;
    TDeviceScale(int32_t Width, int32_t Height, int32_t DeviceWidth, int32_t DeviceHeight, int32_t Whole);

    int32_t DeviceWidth() const { return static_cast<int32_t>(FColumns.size()); }
    int32_t DeviceHeight() const { return static_cast<int32_t>(FRows.size()); }

    // The device pixels whose value depends on surface rectangle R: exactly R, clipped, one to one; a few
    // more at most otherwise.
    TRect DeviceRect(const TRect& R) const;
    // Writes device rectangle D, inside the device area, from Source (the surface's pixels, row after
    // row, opaque) into Target, whose first pixel is D's top-left one and whose rows are TargetPitch
    // pixels apart.
    void Render(const TRect& D, const uint32_t* Source, uint32_t* Target, int32_t TargetPitch) const;

    // One device pixel of an axis: W / 256 of surface pixel B mixed into (256 - W) / 256 of pixel A.
    struct TTap {
        int32_t A, B;
        uint32_t W;
    };

private:
    // The row of device row Y's taps across columns [Left, Right), into Target.
    void RenderRow(const TTap& Row, int32_t Left, int32_t Right, const uint32_t* Source,
                   uint32_t* Target) const;

    int32_t FWidth = 0;
    std::vector<TTap> FColumns, FRows;
    bool FOneToOne = false; // the device pixels are the surface pixels
};
