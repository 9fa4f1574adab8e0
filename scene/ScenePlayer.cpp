// The player of a self-playing scene, and the show every player plays a scene with.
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
        // A line without a time waits for a button: "Создать" for line 0, the next one for the rest.
        FStartFrames.push_back(At ? FrameOf(*At, Rate) : 0);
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

TShow::TShow(TCustomDXDraw& DXDraw, TScene Scene, std::optional<double> Rate)
    : FScene(std::move(Scene)), FLines(MakeLines(DXDraw, FScene)) {
    if (Rate) FPlayer.emplace(FScene, *Rate);
}

void TShow::Start() {
    FLines.Clear();
    if (FPlayer) FPlayer->Restart();
    if (!FScene.Lines.empty() && (!FPlayer || !FScene.Lines.front().At))
        AddSceneLine(FLines, FScene.Lines.front());
}

void TShow::Frame(TDirectDrawSurface& Back) {
    if (FPlayer)
        for (const std::size_t I : FPlayer->NextFrame()) AddSceneLine(FLines, FScene.Lines[I]);
    Back.Fill(FScene.Background);
    FLines.Update(Back);
}

bool TShow::Ended() const { return (!FPlayer || FPlayer->AllStarted()) && FLines.Count() == 0; }
