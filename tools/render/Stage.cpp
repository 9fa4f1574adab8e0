// The exporter's stage and its loop.
#include "Stage.h"

#include "scene/Transparency.h" // the pixels solved from the two plays of a transparent show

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
    FChanged = FStage.FBack.TakeChanged();
    // Whatever the last play left on the surface is drawn over: the first frame is new everywhere.
    if (++FFrame == 1) {
        FChanged = {};
        FChanged.Rects[FChanged.Count++] = {0, 0, FStage.Width(), FStage.Height()};
    }
    return true;
}

// The picks change no effect's length: the seed does not change the count.
int64_t DefaultLength(TStage& Stage, uint32_t, const std::function<void(int64_t Frame)>& Counted) {
    return SceneFrames(Stage.Player().Scene(), Stage.Rate(), Counted);
}

int64_t PlayTransparent(TStage& OverBlack, TStage& OverWhite, uint32_t Seed, int64_t Frames,
                        const TSeen& Seen) {
    TStagePlay Black(OverBlack, Seed), White(OverWhite, Seed);
    THeadlessDXDraw Device(OverBlack.Height());
    TDirectDrawSurface Frame(Device.FDevice);
    Frame.SetSize(OverBlack.Width(), OverBlack.Height());
    uint32_t* To = Frame.Bits();
    while (Black.Next(Frames)) {
        White.Next(Frames);
        const TChangedRects Changed = Joined(Black.Changed(), White.Changed(), OverBlack.Height());
        Unmix(Black.Back(), White.Back(), Changed, 0, To);
        if (Seen) Seen(Black.Frame(), Frame, Changed);
    }
    return Black.Frame();
}

} // namespace Stage
