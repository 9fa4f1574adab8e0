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
    TStagePlay Play(*this, Seed);
    while (Play.Next(Frames))
        if (Seen) Seen(Play.Frame(), Play.Back(), Play.Changed());
    return Play.Frame();
}

TStagePlay::TStagePlay(TStage& Stage, uint32_t Seed) : FStage(Stage), FSeeded(Stage.FShow.Lines(), Seed) {
    FStage.FShow.Start();
}

bool TStagePlay::Next(int64_t Frames) {
    if (Frames == 0 ? FFrame != 0 && FStage.FShow.Ended() : FFrame >= Frames) return false;
    FStage.FShow.Frame(FStage.FBack);
    FChanged = FStage.FBack.TakeChanged();
    // Whatever the last play left on the surface is drawn over: the first frame is new everywhere.
    if (++FFrame == 1) {
        FChanged = {};
        FChanged.Rects[FChanged.Count++] = {0, 0, FStage.Width(), FStage.Height()};
    }
    return true;
}

int64_t DefaultLength(TStage& Stage, uint32_t Seed) {
    const int64_t Second = std::max<int64_t>(1, std::lround(Stage.Rate()));
    return Stage.Play(Seed, 0, nullptr) + Second;
}

} // namespace Stage
