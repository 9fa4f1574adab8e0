// Sharp bilinear scaling: the taps of each axis in exact integers, and the rows rendered from them.
#include "DeviceScale.h"

#include <algorithm> // std::clamp, std::max, std::min, std::partition_point
#include <cstring>   // memcpy, a row the same as the one before
#include <utility>   // a range as a pair

namespace {

using TTap = TDeviceScale::TTap;

// The taps of an axis of N surface pixels over D device pixels, by way of Whole × N replicated ones. The
// centre of device pixel d lies at u = ((2d + 1) × Whole × N - D) / (2D) in replicated pixels, between
// pixels floor(u) and floor(u) + 1, which are surface pixels floor(u) / Whole and (floor(u) + 1) /
// Whole. All in integers, so that D = Whole × N gives u = d exactly: replication without a blend.
std::vector<TTap> AxisTaps(int32_t N, int32_t D, int32_t Whole) {
    const int64_t Enlarged = int64_t(Whole) * N, Den = 2 * int64_t(D);
    std::vector<TTap> Taps(D);
    for (int32_t Device = 0; Device < D; ++Device) {
        const int64_t Num = (2 * int64_t(Device) + 1) * Enlarged - D;
        // Floor division: Num is below 0 near the start when the picture is enlarged further.
        int64_t Index = Num >= 0 ? Num / Den : -((-Num + Den - 1) / Den);
        int64_t Frac = Num - Index * Den;
        // Beyond the centre of the first or last enlarged pixel, the edge pixel holds on alone.
        if (Index < 0) Index = 0, Frac = 0;
        if (Index >= Enlarged - 1) Index = Enlarged - 1, Frac = 0;
        TTap& T = Taps[Device];
        T.A = static_cast<int32_t>(Index / Whole);
        T.B = static_cast<int32_t>(std::min(Index + 1, Enlarged - 1) / Whole);
        T.W = static_cast<uint32_t>((Frac * 256 + Den / 2) / Den);
        // A blend of a pixel with itself, or one that rounds to all of B, is a copy.
        if (T.W == 256) T.A = T.B;
        if (T.A == T.B) T.W = 0;
    }
    return Taps;
}

// (256 - W) / 256 of A and W / 256 of B, each channel rounded; two channels at a time, 16 bits apart,
// where no sum can reach the next.
inline uint32_t Mix(uint32_t A, uint32_t B, uint32_t W) {
    const uint32_t V = 256 - W;
    const uint32_t RB = ((A & 0xFF00FFu) * V + (B & 0xFF00FFu) * W + 0x800080u) >> 8 & 0xFF00FFu;
    const uint32_t AG = ((A >> 8 & 0xFF00FFu) * V + (B >> 8 & 0xFF00FFu) * W + 0x800080u) & 0xFF00FF00u;
    return RB | AG;
}

// The device pixel of column tap C in a source row.
inline uint32_t Sample(const uint32_t* Row, const TTap& C) {
    return C.W ? Mix(Row[C.A], Row[C.B], C.W) : Row[C.A];
}

// The range [First, End) of device pixels of an axis that depend on surface pixels [Low, High). A and B
// never decrease along an axis, so a device pixel depends on them when B >= Low and A < High.
std::pair<int32_t, int32_t> DependingOn(const std::vector<TTap>& Taps, int32_t Low, int32_t High) {
    const auto First =
        std::partition_point(Taps.begin(), Taps.end(), [&](const TTap& T) { return T.B < Low; });
    const auto End = std::partition_point(First, Taps.end(), [&](const TTap& T) { return T.A < High; });
    return {static_cast<int32_t>(First - Taps.begin()), static_cast<int32_t>(End - Taps.begin())};
}

} // namespace

TDeviceScale::TDeviceScale(int32_t Width, int32_t Height, int32_t DeviceWidth, int32_t DeviceHeight,
                           int32_t Whole)
    : FWidth(Width), FColumns(AxisTaps(Width, DeviceWidth, Whole)),
      FRows(AxisTaps(Height, DeviceHeight, Whole)),
      FOneToOne(Width == DeviceWidth && Height == DeviceHeight) {}

TRect TDeviceScale::DeviceRect(const TRect& R) const {
    // One to one, each device pixel is its surface pixel alone: a tap's B, which the search below counts
    // in, is read only by a blend, and there is none.
    if (FOneToOne) {
        const int32_t Width = DeviceWidth(), Height = DeviceHeight();
        const int32_t Left = std::clamp(R.Left, 0, Width), Top = std::clamp(R.Top, 0, Height);
        return {Left, Top, std::max(Left, std::clamp(R.Right, 0, Width)),
                std::max(Top, std::clamp(R.Bottom, 0, Height))};
    }
    const auto [Left, Right] = DependingOn(FColumns, R.Left, R.Right);
    const auto [Top, Bottom] = DependingOn(FRows, R.Top, R.Bottom);
    return {Left, Top, Right, Bottom};
}

void TDeviceScale::Render(const TRect& D, const uint32_t* Source, uint32_t* Target,
                          int32_t TargetPitch) const {
    const size_t Bytes = static_cast<size_t>(D.Width()) * sizeof(uint32_t);
    for (int32_t Y = D.Top; Y < D.Bottom; ++Y, Target += TargetPitch) {
        const TTap& Row = FRows[Y];
        if (FOneToOne) {
            std::memcpy(Target, Source + static_cast<size_t>(Y) * FWidth + D.Left, Bytes);
            continue;
        }
        // Device rows that replicate the same surface row are the same row.
        const bool AsBefore = Y > D.Top && Row.W == 0 && FRows[Y - 1].W == 0 && FRows[Y - 1].A == Row.A;
        if (AsBefore)
            std::memcpy(Target, Target - TargetPitch, Bytes);
        else
            RenderRow(Row, D.Left, D.Right, Source, Target);
    }
}

void TDeviceScale::RenderRow(const TTap& Row, int32_t Left, int32_t Right, const uint32_t* Source,
                             uint32_t* Target) const {
    const uint32_t* Upper = Source + static_cast<size_t>(Row.A) * FWidth;
    if (Row.W == 0) {
        for (int32_t X = Left; X < Right; ++X) Target[X - Left] = Sample(Upper, FColumns[X]);
        return;
    }
    const uint32_t* Lower = Source + static_cast<size_t>(Row.B) * FWidth;
    for (int32_t X = Left; X < Right; ++X)
        Target[X - Left] = Mix(Sample(Upper, FColumns[X]), Sample(Lower, FColumns[X]), Row.W);
}
