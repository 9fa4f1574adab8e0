// The exporter's stage and its loop.
#include "Stage.h"

#include "scene/Transparency.h" // the pixels solved from the two plays of a transparent show

#include <algorithm> // std::max of the closing second's frames
#include <cmath>     // std::lround of the rate, std::ceil of a day's frames

namespace Stage {

TStage::TStage(const TScene& Scene, double Rate)
    : FDXDraw(Scene.Height), FBack(FDXDraw.FDevice), FShow(FDXDraw, Scene, Rate) {
    FBack.SetSize(Scene.Width, Scene.Height);
}

int64_t TStage::Play(uint32_t Seed, int64_t Frames, const TSeen& Seen, int64_t AtMost) {
    TStagePlay Play(*this, Seed);
    while (Play.Next(Frames, AtMost))
        if (Seen) Seen(Play.Frame(), Play.Back(), Play.Changed());
    return Play.Frame();
}

TStagePlay::TStagePlay(TStage& Stage, uint32_t Seed) : FStage(Stage), FSeeded(Stage.FShow.Lines(), Seed) {
    FStage.FShow.Start();
}

bool TStagePlay::Next(int64_t Frames, int64_t AtMost) {
    if (Frames == 0 ? FFrame != 0 && (FStage.FShow.Ended() || FFrame >= AtMost) : FFrame >= Frames)
        return false;
    FStage.FShow.Frame(FStage.FBack);
    FChanged = FStage.FChanges.Take();
    // Whatever the last play left on the surface is drawn over: the first frame is new everywhere.
    if (++FFrame == 1) {
        FWhole = {0, 0, FStage.Width(), FStage.Height()};
        FChanged = std::span(&FWhole, 1);
    }
    return true;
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
        Seen = [&](int64_t Frame, const TDirectDrawSurface&, std::span<const TRect>) { Counted(Frame); };
    const int64_t Frames = Stage.Play(Seed, 0, Seen, Bound);
    if (!Stage.Ended()) throw TEndless{Frames};
    return Frames + Second;
}

int64_t PlayTransparent(TStage& OverBlack, TStage& OverWhite, uint32_t Seed, int64_t Frames,
                        const TSeen& Seen) {
    TStagePlay Black(OverBlack, Seed), White(OverWhite, Seed);
    THeadlessDXDraw Device(OverBlack.Height());
    TDirectDrawSurface Frame(Device.FDevice);
    Frame.SetSize(OverBlack.Width(), OverBlack.Height());
    uint32_t* To = Frame.Bits();
    std::vector<TRect> Changed;
    while (Black.Next(Frames)) {
        White.Next(Frames);
        JoinChanges(Black.Changed(), White.Changed(), Changed);
        Unmix(Black.Back(), White.Back(), Changed, 0, To);
        if (Seen) Seen(Black.Frame(), Frame, Changed);
    }
    return Black.Frame();
}

} // namespace Stage
