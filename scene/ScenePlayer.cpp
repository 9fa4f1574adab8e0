// The player of a self-playing scene, and the show every player plays a scene with.
#include "Scene.h"

#include <algorithm> // std::stable_sort of the schedule
#include <cmath>     // std::floor, std::llround and std::isfinite of frame times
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
    Lines.AddAt(-1, Line.X, Line.Y, Line.Text, Line.Effect, Line.NextEffect, TLineTime{}, Line.Places);
}

int64_t FramesOf(double Seconds, double Rate) {
    // Held far below the largest frame number: a hold may be any finite number of seconds.
    constexpr double Latest = double(std::numeric_limits<int64_t>::max() / 4);
    return static_cast<int64_t>(std::llround(std::min(Seconds * Rate, Latest)));
}

namespace {

// A duration takes at least one frame, however short.
TEffectPace PaceOf(const std::optional<double>& Duration, TEase Ease, double Rate) {
    return {Duration ? std::max<int64_t>(1, FramesOf(*Duration, Rate)) : 0, Ease};
}

} // namespace

TLineTime LineTime(const TSceneLine& Line, double Rate, int64_t Frame) {
    TLineTime Time;
    Time.Pace = PaceOf(Line.Duration, Line.Ease, Rate);
    Time.NextPace = PaceOf(Line.NextDuration, Line.NextEase, Rate);
    if (Line.Hold) Time.Hold = std::isinf(*Line.Hold) ? HoldForEver : FramesOf(*Line.Hold, Rate);
    // The show's frame in which the successor starts, as a line's `at` counts it, as the line's own.
    if (Line.Until) Time.Until = std::max<int64_t>(1, FrameOf(*Line.Until, Rate) - Frame + 1);
    return Time;
}

TShow::TShow(TCustomDXDraw& DXDraw, TScene Scene, std::optional<double> Rate, double ButtonRate)
    : FScene(std::move(Scene)), FLines(MakeLines(DXDraw, FScene)), FButtonRate(ButtonRate) {
    if (Rate) FPlayer.emplace(FScene, *Rate);
}

std::optional<int64_t> TShow::LengthFrames() const {
    if (!FPlayer || !FScene.Length) return std::nullopt;
    return std::max<int64_t>(1, FramesOf(*FScene.Length, FPlayer->Rate()));
}

void TShow::Start() {
    FLines.Clear();
    FFrame = 0;
    if (FPlayer) FPlayer->Restart();
    if (!FScene.Lines.empty() && (!FPlayer || !FScene.Lines.front().At)) Add(FScene.Lines.front());
}

void TShow::Add(const TSceneLine& Line) {
    FLines.AddAt(-1, Line.X, Line.Y, Line.Text, Line.Effect, Line.NextEffect,
                 LineTime(Line, Rate(), FFrame + 1), Line.Places);
}

void TShow::Frame(TDirectDrawSurface& Back) {
    // Past its length a show is over: what it held goes.
    if (const std::optional<int64_t> Length = LengthFrames(); Length && FFrame >= *Length) {
        FLines.Clear();
        Back.Fill(FScene.Background);
        return;
    }
    if (FPlayer)
        for (const std::size_t I : FPlayer->NextFrame()) Add(FScene.Lines[I]);
    ++FFrame;
    Back.Fill(FScene.Background);
    FLines.Update(Back);
}

bool TShow::Ended() const {
    if (const std::optional<int64_t> Length = LengthFrames()) return FFrame >= *Length;
    return (!FPlayer || FPlayer->AllStarted()) && FLines.Count() == 0;
}

bool TShow::AtRest() const { return (!FPlayer || FPlayer->AllStarted()) && FLines.AtRest(); }
