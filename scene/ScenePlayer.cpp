// The player of a self-playing scene, and the frame loop shared by every player.
#include "Scene.h"

#include <algorithm> // std::stable_sort of the schedule
#include <cmath>     // std::floor and std::isfinite of frame times
#include <limits>    // the largest frame number

namespace {

// floor(T × Rate + 0.5) + 1, kept far below the largest frame number whatever the product.
int64_t FrameOf(double At, double Rate) {
    constexpr double Latest = double(std::numeric_limits<int64_t>::max() / 2);
    return static_cast<int64_t>(std::min(std::floor(At * Rate + 0.5), Latest)) + 1;
}

} // namespace

TScenePlayer::TScenePlayer(TScene Scene, double Rate) : FScene(std::move(Scene)), FRate(Rate) {
    if (!std::isfinite(Rate) || Rate <= 0) throw std::invalid_argument("the frame rate must be above 0");
    FStartFrames.reserve(FScene.Lines.size());
    for (std::size_t I = 0; I < FScene.Lines.size(); ++I) {
        const std::optional<double>& At = FScene.Lines[I].At;
        // "Создать" adds line 0 at the start; the others wait for the button unless they have a time.
        FStartFrames.push_back(At ? FrameOf(*At, Rate) : I == 0 ? 1 : 0);
        if (FStartFrames.back() != 0) FOrder.push_back(I);
    }
    std::stable_sort(FOrder.begin(), FOrder.end(),
                     [this](std::size_t A, std::size_t B) { return FStartFrames[A] < FStartFrames[B]; });
}

std::span<const std::size_t> TScenePlayer::NextFrame() {
    ++FFrame;
    const std::size_t First = FNext;
    while (FNext < FOrder.size() && FStartFrames[FOrder[FNext]] <= FFrame) ++FNext;
    return std::span<const std::size_t>(FOrder).subspan(First, FNext - First);
}

void TScenePlayer::Restart() {
    FFrame = 0;
    FNext = 0;
}

void AddSceneLine(TKelvraLines& Lines, const TSceneLine& Line) {
    Lines.Add(Line.X, Line.Y, Line.Text, Line.Effect, Line.NextEffect);
}

void DrawSceneFrame(TDirectDrawSurface& Back, TKelvraLines* Lines, TScenePlayer* Player, uint32_t Ground) {
    if (Player)
        for (const std::size_t I : Player->NextFrame())
            if (Lines) AddSceneLine(*Lines, Player->Scene().Lines[I]);
    Back.Fill(Ground);
    if (Lines) Lines->Update(Back);
}

bool ShowEnded(const TScenePlayer& Player, const TKelvraLines* Lines) {
    return Player.AllStarted() && (!Lines || Lines->FCount == 0);
}
