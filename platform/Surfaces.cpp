// The device, the surfaces and the point draw.
#include "Surfaces.h"

#include "Blit.h" // the inner copy loop

#include <algorithm> // std::find, std::max, std::min
#include <new>       // std::bad_alloc from the pixel allocation

namespace {

// Ties each surface to the device that supplies its pixels, and draws one surface onto another at
// a point. Surfaces enter their own addresses in the device's list, so a dying device can empty
// the survivors. Pixels come from Allocate through SetSize, start at 0 and lie row after row
// without padding, and Draw clips in source and target before handing over to BlitCopy.
const char* const SurfaceCannotBeMade = "Surface cannot be made";

} // namespace

TDirectDraw::~TDirectDraw() {
    // Surfaces outlive the device only as empty shells: their owners still free them.
    for (TDirectDrawSurface* Surface : FSurfaces) Surface->Detach();
}

void TDirectDraw::Register(TDirectDrawSurface* Surface) { FSurfaces.push_back(Surface); }

void TDirectDraw::Unregister(TDirectDrawSurface* Surface) {
    auto It = std::find(FSurfaces.begin(), FSurfaces.end(), Surface);
    if (It != FSurfaces.end()) FSurfaces.erase(It);
}

void TDirectDraw::Replace(TDirectDrawSurface* From, TDirectDrawSurface* To) {
    std::replace(FSurfaces.begin(), FSurfaces.end(), From, To);
}

std::vector<uint32_t> TDirectDraw::Allocate(int32_t Width, int32_t Height) {
    // A countdown of 3 lets two calls through and fails the third; at 0 it is off.
    if (FFailCountdown > 0 && --FFailCountdown == 0) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    try {
        return std::vector<uint32_t>(static_cast<size_t>(Width) * static_cast<size_t>(Height), 0);
    } catch (const std::bad_alloc&) {
        throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    } catch (const std::length_error&) {
        throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    }
}

TDirectDrawSurface::TDirectDrawSurface(TDirectDraw& DDraw) : FDDraw(&DDraw) { FDDraw->Register(this); }

// The list holds addresses, so the new object registers itself; the source stays registered, but
// with size 0.
TDirectDrawSurface::TDirectDrawSurface(TDirectDrawSurface&& Other) noexcept
    : FDDraw(Other.FDDraw), FWidth(Other.FWidth), FHeight(Other.FHeight), FBits(std::move(Other.FBits)) {
    if (FDDraw) FDDraw->Register(this);
    Other.FWidth = Other.FHeight = 0;
    Other.FBits.clear();
}

TDirectDrawSurface& TDirectDrawSurface::operator=(TDirectDrawSurface&& Other) noexcept {
    // Without this, a self-move would go on to clear its own pixels.
    if (this == &Other) return *this;
    // Leaving the old device first keeps this surface from being listed twice when both share one.
    if (FDDraw) FDDraw->Unregister(this);
    FDDraw = Other.FDDraw;
    if (FDDraw) FDDraw->Register(this);
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
    FBits = std::move(Other.FBits);
    Other.FWidth = Other.FHeight = 0;
    Other.FBits.clear();
    return *this;
}

TDirectDrawSurface::~TDirectDrawSurface() {
    if (FDDraw) FDDraw->Unregister(this);
}

// Runs while the device walks its list, so it must not unregister; the null device keeps the later
// destructor from touching a dead one.
void TDirectDrawSurface::Detach() {
    FDDraw = nullptr;
    FWidth = FHeight = 0;
    FBits = {};
}

// Old pixels go first and the size is set last, so a failed allocation leaves an empty surface.
void TDirectDrawSurface::SetSize(int32_t Width, int32_t Height) {
    FBits = {};
    FWidth = FHeight = 0;
    if (Width <= 0 || Height <= 0) return;
    // A surface whose device has gone cannot get pixels again.
    if (!FDDraw) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    FBits = FDDraw->Allocate(Width, Height);
    FWidth = Width;
    FHeight = Height;
}

void TDirectDrawSurface::Fill(uint32_t Pixel) { std::fill(FBits.begin(), FBits.end(), Pixel); }

void TDirectDrawSurface::Draw(int32_t X, int32_t Y, const TRect& Src, const TDirectDrawSurface* Source,
                              bool Transparent) {
    if (!Source || !Source->HasPixels() || !HasPixels()) return;
    // Work in 64 bits so that far-off positions cannot overflow while they are clipped.
    int64_t SL = Src.Left, ST = Src.Top, SR = Src.Right, SB = Src.Bottom;
    int64_t DL = X, DT = Y, DR = X + (SR - SL), DB = Y + (SB - ST);

    // Each edge moved onto a boundary shifts the matching edge of the other rectangle by as much.
    auto ClipLow = [](int64_t& Edge, int64_t& Other, int64_t Bound) {
        if (Edge < Bound) { Other += Bound - Edge; Edge = Bound; }
    };
    auto ClipHigh = [](int64_t& Edge, int64_t& Other, int64_t Bound) {
        if (Edge > Bound) { Other -= Edge - Bound; Edge = Bound; }
    };
    // Both rectangles keep equal sizes throughout. With X = -5 and source columns 0 to 10, DL
    // moves to 0 and SL to 5, leaving 5 columns.
    ClipLow(SL, DL, 0);
    ClipLow(ST, DT, 0);
    ClipHigh(SR, DR, Source->Width());
    ClipHigh(SB, DB, Source->Height());
    ClipLow(DL, SL, 0);
    ClipLow(DT, ST, 0);
    ClipHigh(DR, SR, Width());
    ClipHigh(DB, SB, Height());
    // Also catches an empty or inverted Src, and positions wholly outside.
    if (DR <= DL || DB <= DT) return;

    BlitCopy({FBits.data() + DT * FWidth + DL, FWidth, Source->Bits() + ST * Source->Width() + SL,
              Source->Width(), static_cast<int32_t>(DR - DL), static_cast<int32_t>(DB - DT)},
             Transparent);
}
