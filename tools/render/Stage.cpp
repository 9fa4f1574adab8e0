// The exporter's stage and its loop.
#include "Stage.h"

#include <algorithm> // std::max of the closing second's frames
#include <cmath>     // std::lround of the rate

namespace Stage {

TStage::TStage(const std::string& FontFile, uint32_t Ground)
    : FBack(*FDXDraw.DDraw), FLines(FDXDraw, FontFile), FGround(Ground) {
    FBack.SetSize(Width, Height);
}

int64_t TStage::Play(TScenePlayer& Player, uint32_t Seed, int64_t Frames, const TSeen& Seen) {
    TStagePlay Play(*this, Player, Seed);
    while (Play.Next(Frames))
        if (Seen) Seen(Play.Frame(), Play.Back(), Play.Changed());
    return Play.Frame();
}

TStagePlay::TStagePlay(TStage& Stage, TScenePlayer& Player, uint32_t Seed)
    : FStage(Stage), FPlayer(Player), FSeeded(Stage.FLines, Seed) {
    FStage.FLines.Clear();
    FPlayer.Restart();
}

bool TStagePlay::Next(int64_t Frames) {
    if (Frames == 0 ? FFrame != 0 && ShowEnded(FPlayer, &FStage.FLines) : FFrame >= Frames) return false;
    DrawSceneFrame(FStage.FBack, &FStage.FLines, &FPlayer, FStage.FGround);
    FChanged = FStage.FBack.TakeChanged();
    // Whatever the last play left on the surface is drawn over: the first frame is new everywhere.
    if (++FFrame == 1) {
        FChanged = {};
        FChanged.Rects[FChanged.Count++] = {0, 0, Width, Height};
    }
    return true;
}

int64_t DefaultLength(TStage& Stage, TScenePlayer& Player, uint32_t Seed) {
    const int64_t Second = std::max<int64_t>(1, std::lround(Player.Rate()));
    return Stage.Play(Player, Seed, 0, nullptr) + Second;
}

} // namespace Stage
