// The player of self-playing scenes, the frame loop every player shares, and the built-in scene.
#include "scene/Scene.h"

#include "scene/Cp1251.h"        // the built-in texts, written here in UTF-8
#include "support/TestSupport.h" // the line fixture, its strip of 2 × 2 cells and its 100 × 100 target

#include <gtest/gtest.h> // the test framework

#include <cmath>    // NaN and infinity as frame rates
#include <optional> // lines with and without a time
#include <vector>   // the lines due in each frame

namespace {

TSceneLine Typed(const std::string& Text, int32_t Y, std::optional<double> At = {}) {
    return {0, Y, Text, 1, 0, At};
}

TScene SceneOf(std::vector<TSceneLine> Lines) {
    return {.FileName = "scene.toml", .Font = "Font.bmp", .Lines = std::move(Lines)};
}

// The lines a player hands out in each of its first frames.
std::vector<std::vector<size_t>> DueLines(TScenePlayer& Player, int32_t Frames) {
    std::vector<std::vector<size_t>> Due;
    for (int32_t F = 0; F < Frames; ++F) {
        const std::span<const size_t> Lines = Player.NextFrame();
        Due.emplace_back(Lines.begin(), Lines.end());
    }
    return Due;
}

struct TSchedule {
    const char* Name;
    std::vector<std::optional<double>> Times; // per line
    double Rate;
    std::vector<std::vector<size_t>> Due; // per frame, from frame 1
};

std::ostream& operator<<(std::ostream& Out, const TSchedule& Case) { return Out << Case.Name; }

class Schedule : public testing::TestWithParam<TSchedule> {};

TEST_P(Schedule, HandsOutEachLineJustBeforeItsFrame) {
    std::vector<TSceneLine> Lines;
    for (const std::optional<double>& At : GetParam().Times) Lines.push_back(Typed("a", 0, At));
    TScenePlayer Player(SceneOf(Lines), GetParam().Rate);
    EXPECT_EQ(DueLines(Player, static_cast<int32_t>(GetParam().Due.size())), GetParam().Due);
}

const std::optional<double> None;

// clang-format off
const TSchedule Schedules[] = {
    {"LineZeroWithoutATimeStartsBeforeFrameOne", {None, 0.05}, 60, {{0}, {}, {}, {1}, {}}},
    {"LineZeroWithATimeWaitsForIt", {0.05, 0.0}, 60, {{1}, {}, {}, {0}, {}}},
    {"LinesDueTogetherComeInFileOrder", {None, 0.05, 0.05, 0.0}, 60, {{0, 3}, {}, {}, {1, 2}}},
    {"ALaterLineDueEarlierComesEarlier", {None, 0.05, 0.02}, 60, {{0}, {2}, {}, {1}}},
    {"LinesWithoutATimeWaitForTheButton", {None, None, 0.0, None}, 60, {{0, 2}, {}, {}}},
    {"HalfAFrameRoundsUp", {None, 0.0625, 0.0624}, 24, {{0}, {2}, {1}, {}}},
    {"AnotherRate", {None, 0.1, 0.2}, 50, {{0}, {}, {}, {}, {}, {1}, {}, {}, {}, {}, {2}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Player, Schedule, testing::ValuesIn(Schedules),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ScenePlayer, KnowsWhenEveryTimedLineHasStartedAndRestartsFromTheBeginning) {
    TScenePlayer Player(SceneOf({Typed("a", 0), Typed("b", 0, 0.05), Typed("c", 0)}), 60);
    EXPECT_EQ(Player.StartFrame(1), 4);
    EXPECT_EQ(Player.StartFrame(2), 0) << "only the button adds it";
    DueLines(Player, 3);
    EXPECT_FALSE(Player.AllStarted());
    DueLines(Player, 1);
    EXPECT_TRUE(Player.AllStarted());
    EXPECT_EQ(Player.Frame(), 4);
    Player.Restart();
    EXPECT_EQ(Player.Frame(), 0);
    EXPECT_FALSE(Player.AllStarted());
    EXPECT_EQ(DueLines(Player, 4), (std::vector<std::vector<size_t>>{{0}, {}, {}, {1}}));
}

TEST(ScenePlayer, RefusesARateThatCountsNoFrames) {
    for (const double Rate : {0.0, -60.0, std::nan(""), double(INFINITY)})
        EXPECT_THROW(TScenePlayer(SceneOf({Typed("a", 0)}), Rate), std::invalid_argument) << Rate;
}

class SceneFrame : public TLinesFixture {
protected:
    void Frames(int32_t Count, TScenePlayer* Player = nullptr) {
        for (int32_t I = 0; I < Count; ++I) DrawSceneFrame(Target, Lines.get(), Player);
    }
};

// The typewriter shows a letter in its fifth frame: it is on the target only if the fill came first.
TEST_F(SceneFrame, FillsTheBackSurfaceThenUpdatesTheLines) {
    Target.Fill(7);
    DrawSceneFrame(Target, nullptr);
    EXPECT_EQ(LitPixels(Target), 0) << "without lines the frame is black";
    Lines->Add(10, 20, "a", 1, 0);
    Frames(4);
    ASSERT_EQ(Lines->FCount, 1);
    EXPECT_EQ(LitPixels(Target), 0);
    EXPECT_EQ(Lines->FList[0]->FLetters[0].Counter, 4) << "one Update a frame";
    Frames(1);
    EXPECT_EQ(Target.Pixel(10, 20), GlyphPixel('a', 0, 0));
    EXPECT_EQ(LitPixels(Target), 4);
}

TEST_F(SceneFrame, AddsThePlayersLinesJustBeforeTheFrameTheyAreDueIn) {
    TScenePlayer Player(SceneOf({Typed("a", 0), Typed("b", 50, 0.05)}), 60);
    Frames(1, &Player);
    ASSERT_EQ(Ys(), std::vector<int32_t>{0}) << "line 0 as \"Создать\" adds it";
    EXPECT_EQ(Lines->FList[0]->FLetters[0].Counter, 1) << "and drawn in frame 1";
    Frames(2, &Player);
    EXPECT_EQ(Ys(), std::vector<int32_t>{0});
    Frames(1, &Player);
    ASSERT_EQ(Ys(), (std::vector<int32_t>{0, 50}));
    EXPECT_EQ(Lines->FList[1]->FLetters[0].Counter, 1) << "drawn once in frame 4";
}

TEST_F(SceneFrame, WithoutAManagerThePlayerStillCountsItsFrames) {
    TScenePlayer Player(SceneOf({Typed("a", 0), Typed("b", 50, 0.05)}), 60);
    for (int32_t I = 0; I < 4; ++I) DrawSceneFrame(Target, nullptr, &Player);
    EXPECT_EQ(Player.Frame(), 4);
    EXPECT_TRUE(ShowEnded(Player, nullptr));
}

// The show is over once every timed line has started and all have ended, not at a gap between them.
TEST_F(SceneFrame, TheShowEndsOnceEveryTimedLineHasStartedAndEnded) {
    TScenePlayer Player(SceneOf({Typed("a", 0), Typed("b", 50, 0.5)}), 60);
    Frames(10, &Player);
    EXPECT_EQ(Lines->FCount, 0) << "line 0 typed and gone";
    EXPECT_FALSE(ShowEnded(Player, Lines.get()));
    Frames(24, &Player);
    EXPECT_TRUE(Player.AllStarted());
    EXPECT_FALSE(ShowEnded(Player, Lines.get())) << "line 1 runs from frame 31 to 35";
    Frames(1, &Player);
    EXPECT_TRUE(ShowEnded(Player, Lines.get()));
}

// The seven lines the window has always played, in UTF-8, with their places, effects and successors.
struct TScriptLine {
    int32_t X, Y;
    uint8_t Effect, NextEffect;
    const char* Text;
};
const TScriptLine Script[] = {
    {16, 0, 6, 12, "Kelvra: демонстрация эффектов текста"},
    {16, 32, 4, 12, "Инструменты: C++20, Qt 6, CMake, GTest."},
    {16, 64, 5, 12, "Исходники и новости: https://example.org/"},
    {16, 96, 1, 12, "Автор: команда разработки Kelvra"},
    {64, 128, 8, 9, "Адрес электронной почты:"},
    {352, 160, 2, 11, "demo@example.org."},
    {224, 192, 7, 10, "Декабрь, 2026"},
};

TEST(BuiltInScene, HoldsTheSevenScriptLinesEachWithATime) {
    const TScene Scene = ReadBuiltInScene();
    EXPECT_EQ(Scene.Font, "Font.bmp");
    ASSERT_EQ(Scene.Lines.size(), std::size(Script));
    for (size_t I = 0; I < Scene.Lines.size(); ++I) {
        const TSceneLine& Line = Scene.Lines[I];
        EXPECT_EQ(Line.X, Script[I].X) << "line " << I;
        EXPECT_EQ(Line.Y, Script[I].Y) << "line " << I;
        EXPECT_EQ(Line.Effect, Script[I].Effect) << "line " << I;
        EXPECT_EQ(Line.NextEffect, Script[I].NextEffect) << "line " << I;
        EXPECT_EQ(Line.Text, ToCp1251(Script[I].Text)) << "line " << I;
        EXPECT_TRUE(Line.At.has_value()) << "line " << I << " plays by itself too";
    }
}

} // namespace
