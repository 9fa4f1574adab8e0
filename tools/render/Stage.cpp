// The exporter's stage and its loop, on the one headless show.
#include "Stage.h"

namespace Stage {

int64_t TStage::Play(uint32_t Seed, int64_t Frames, const TSeen& Seen, int64_t AtMost) {
    TStagePlay Play(*this, Seed);
    while (Play.Next(Frames, AtMost))
        if (Seen) Seen(Play.Frame(), Play.Back(), Play.Changed());
    return Play.Frame();
}

TStagePlay::TStagePlay(TStage& Stage, uint32_t Seed) : FShow(Stage.Show()) {
    // The seed goes in before Start, so that the play begins with it.
    FShow.SetSeed(Seed);
    FShow.Start();
}

bool TStagePlay::Next(int64_t Frames, int64_t AtMost) {
    const int64_t Drawn = FShow.FrameNumber();
    // With Frames 0, the first frame is drawn even if AtMost is 0. With Frames 3, counts 0 to 2
    // draw and 3 stops; AtMost is then ignored.
    if (Frames == 0 ? Drawn != 0 && (FShow.Ended() || Drawn >= AtMost) : Drawn >= Frames) return false;
    FShow.Frame();
    return true;
}

int64_t DefaultLength(TStage& Stage, uint32_t Seed, const std::function<void(int64_t Frame)>& Counted) {
    Stage.Show().SetSeed(Seed);
    return ::DefaultLength(Stage.Show(), Counted);
}

} // namespace Stage
