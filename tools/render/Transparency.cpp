// Transparent frames from two plays side by side.
#include "Transparency.h"

#include <algorithm> // std::min of a solved channel

namespace Stage {

// Recovers transparent pixels from one show drawn over black and over white. PlayTransparent steps
// two plays with the same seed in lockstep and passes the changed pixels through Unmixed; the
// others keep their earlier result in Frame, so Seen gets a complete picture each time.
uint32_t Unmixed(uint32_t OverBlack, uint32_t OverWhite) {
    if (OverBlack == OverWhite) return OverBlack;
    int32_t Left = 0; // of the ground, in all three channels
    for (const int Shift : {0, 8, 16})
        Left += int32_t((OverWhite >> Shift) & 0xFF) - int32_t((OverBlack >> Shift) & 0xFF);
    // Rounds the mean to the nearest: a sum of 200 gives 201 / 3 = 67.
    const int32_t Clear = std::clamp((Left + 1) / 3, 0, 255);
    // Leaving here keeps Shows above zero for the division below.
    if (Clear == 255) return 0xFF000000u;
    const int32_t Shows = 255 - Clear;
    uint32_t Colour = 0;
    for (const int Shift : {0, 8, 16}) {
        const int32_t Mixed = int32_t((OverBlack >> Shift) & 0xFF);
        // Black adds nothing, so scaling by 255 / Shows restores the colour: 64 with Shows 128
        // gives (16320 + 64) / 128 = 128.
        Colour |= uint32_t(std::min(255, (Mixed * 255 + Shows / 2) / Shows)) << Shift;
    }
    return uint32_t(Clear) << 24 | Colour;
}

int64_t PlayTransparent(TStage& OverBlack, TStage& OverWhite, uint32_t Seed, int64_t Frames,
                        const TSeen& Seen) {
    TStagePlay Black(OverBlack, Seed), White(OverWhite, Seed);
    THeadlessDXDraw Device(OverBlack.Height());
    TDirectDrawSurface Frame(Device.FDevice);
    const int32_t Width = OverBlack.Width();
    Frame.SetSize(Width, OverBlack.Height());
    uint32_t* To = Frame.Bits();
    while (Black.Next(Frames)) {
        White.Next(Frames);
        // Both plays make the same draws: they write the same rectangles.
        const uint32_t *B = Black.Back().Bits(), *W = White.Back().Bits();
        // Frame 1 lists the whole area, so To is filled completely before any smaller update.
        for (const TRect& R : Black.Changed())
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
                for (int32_t X = R.Left; X < R.Right; ++X) {
                    const size_t At = static_cast<size_t>(Y) * Width + X;
                    To[At] = Unmixed(B[At], W[At]);
                }
        if (Seen) Seen(Black.Frame(), Frame, Black.Changed());
    }
    return Black.Frame();
}

} // namespace Stage
