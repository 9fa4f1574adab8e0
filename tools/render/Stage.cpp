// The exporter's stage and its loop.
#include "Stage.h"

#include <algorithm> // std::max of the closing second's frames
#include <cmath>     // std::lround of the rate

namespace Stage {

TStage::TStage(const TScene& Scene, double Rate)
    : FDXDraw(Scene.Height), FBack(FDXDraw.FDevice), FShow(FDXDraw, Scene, Rate) {
    FBack.SetSize(Scene.Width, Scene.Height);
}

int64_t TStage::Play(uint32_t Seed, int64_t Frames, const TSeen& Seen) {
    const TSeededPlay Seeded(FShow.Lines(), Seed);
    FShow.Start();
    // Whatever the last play left on the surface is drawn over: the first frame is new everywhere.
    TChangedRects Everything;
    Everything.Rects[Everything.Count++] = {0, 0, Width(), Height()};
    int64_t Frame = 0;
    while (Frames == 0 ? Frame == 0 || !FShow.Ended() : Frame < Frames) {
        FShow.Frame(FBack);
        const TChangedRects Changed = FBack.TakeChanged();
        ++Frame;
        if (Seen) Seen(Frame, FBack, Frame == 1 ? Everything : Changed);
    }
    return Frame;
}

int64_t DefaultLength(TStage& Stage, uint32_t Seed) {
    const int64_t Second = std::max<int64_t>(1, std::lround(Stage.Rate()));
    return Stage.Play(Seed, 0, nullptr) + Second;
}

} // namespace Stage
