// Transparent frames from two plays side by side.
#include "Transparency.h"

#include <algorithm> // std::clamp and std::min of a solved channel, std::equal of two plays' changes
#include <utility>   // std::move of the scene

TScene OverGround(TScene Scene, uint32_t Ground) {
    Scene.Background = Ground;
    return Scene;
}

uint32_t Unmixed(uint32_t OverBlack, uint32_t OverWhite) {
    if (OverBlack == OverWhite) return OverBlack;
    int32_t Left = 0; // of the ground, in all three channels
    for (const int Shift : {0, 8, 16})
        Left += int32_t((OverWhite >> Shift) & 0xFF) - int32_t((OverBlack >> Shift) & 0xFF);
    const int32_t Clear = std::clamp((Left + 1) / 3, 0, 255);
    if (Clear == 255) return 0xFF000000u;
    const int32_t Shows = 255 - Clear;
    uint32_t Colour = 0;
    for (const int Shift : {0, 8, 16}) {
        const int32_t Mixed = int32_t((OverBlack >> Shift) & 0xFF);
        Colour |= uint32_t(std::min(255, (Mixed * 255 + Shows / 2) / Shows)) << Shift;
    }
    return uint32_t(Clear) << 24 | Colour;
}

void JoinChanges(std::span<const TRect> A, std::span<const TRect> B, std::vector<TRect>& Into) {
    Into.assign(A.begin(), A.end());
    if (!std::equal(A.begin(), A.end(), B.begin(), B.end())) Into.insert(Into.end(), B.begin(), B.end());
}

void Unmix(const TDirectDrawSurface& OverBlack, const TDirectDrawSurface& OverWhite, std::span<const TRect> Rects,
           uint32_t Flip, uint32_t* Into) {
    const size_t Width = size_t(OverBlack.Width());
    const uint32_t *B = OverBlack.Bits(), *W = OverWhite.Bits();
    for (const TRect& R : Rects)
        for (int32_t Y = R.Top; Y < R.Bottom; ++Y)
            for (size_t At = size_t(Y) * Width + size_t(R.Left), End = At + size_t(R.Width()); At < End; ++At) {
                // Most pixels show the ground alone (the background cleared) or none of it (letters drawn
                // whole), answered before the call, which halves the solve's time.
                const uint32_t Black = B[At], White = W[At];
                Into[At] = (Black == White                         ? Black
                            : Black == 0 && White == 0x00FFFFFFu ? 0xFF000000u
                                                                 : Unmixed(Black, White)) ^
                           Flip;
            }
}
