// The exporter's stage and its loop.
#include "Stage.h"

#include <algorithm> // std::max of the closing second's frames
#include <cmath>     // std::lround of the rate, std::ceil of a day's frames

namespace Stage {

TStage::TStage(const TScene& Scene, double Rate)
    : FDXDraw(Scene.Height), FBack(FDXDraw.FDevice), FShow(FDXDraw, Scene, Rate) {
    FBack.SetSize(Scene.Width, Scene.Height);
}

int64_t TStage::Play(uint32_t Seed, int64_t Frames, const TSeen& Seen, int64_t AtMost) {
    const TSeededPlay Seeded(FShow.Lines(), Seed);
    FShow.Start();
    // Whatever the last play left on the surface is drawn over: the first frame is new everywhere.
    TChangedRects Everything;
    Everything.Rects[Everything.Count++] = {0, 0, Width(), Height()};
    int64_t Frame = 0;
    while (Frames == 0 ? Frame == 0 || (!FShow.Ended() && Frame < AtMost) : Frame < Frames) {
        FShow.Frame(FBack);
        const TChangedRects Changed = FBack.TakeChanged();
        ++Frame;
        if (Seen) Seen(Frame, FBack, Frame == 1 ? Everything : Changed);
    }
    return Frame;
}

int64_t LengthBound(const TScenePlayer& Player) {
    int64_t Last = 1;
    for (std::size_t I = 0; I < Player.Scene().Lines.size(); ++I) Last = std::max(Last, Player.StartFrame(I));
    return Last + static_cast<int64_t>(std::ceil(MaxLineTime * Player.Rate()));
}

int64_t DefaultLength(TStage& Stage, uint32_t Seed, const std::function<void(int64_t Frame)>& Counted) {
    const int64_t Second = std::max<int64_t>(1, std::lround(Stage.Rate()));
    const int64_t Bound = LengthBound(Stage.Player());
    TSeen Seen;
    if (Counted)
        Seen = [&](int64_t Frame, const TDirectDrawSurface&, const TChangedRects&) { Counted(Frame); };
    const int64_t Frames = Stage.Play(Seed, 0, Seen, Bound);
    if (!Stage.Ended()) throw TEndless{Frames};
    return Frames + Second;
}

} // namespace Stage
