// The player of self-playing scenes, the show every player plays a scene with, and the built-in scene.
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
    // "Создать" adds line 0 without a time: the show does (TShow::Start), not the player.
    {"LineZeroWithoutATimeIsLeftToCreate", {None, 0.05}, 60, {{}, {}, {}, {1}, {}}},
    {"LineZeroWithATimeWaitsForIt", {0.05, 0.0}, 60, {{1}, {}, {}, {0}, {}}},
    {"LinesDueTogetherComeInFileOrder", {None, 0.05, 0.05, 0.0}, 60, {{3}, {}, {}, {1, 2}}},
    {"ALaterLineDueEarlierComesEarlier", {None, 0.05, 0.02}, 60, {{}, {2}, {}, {1}}},
    {"LinesWithoutATimeWaitForTheButton", {None, None, 0.0, None}, 60, {{2}, {}, {}}},
    {"HalfAFrameRoundsUp", {None, 0.0625, 0.0624}, 24, {{}, {2}, {1}, {}}},
    {"AnotherRate", {None, 0.1, 0.2}, 50, {{}, {}, {}, {}, {}, {1}, {}, {}, {}, {}, {2}}},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Player, Schedule, testing::ValuesIn(Schedules),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ScenePlayer, KnowsWhenEveryTimedLineHasStartedAndRestartsFromTheBeginning) {
    TScenePlayer Player(SceneOf({Typed("a", 0), Typed("b", 0, 0.05), Typed("c", 0)}), 60);
    EXPECT_EQ(Player.StartFrame(0), 0) << "\"Создать\" adds it";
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
    EXPECT_EQ(DueLines(Player, 4), (std::vector<std::vector<size_t>>{{}, {}, {}, {1}}));
}

TEST(ScenePlayer, RefusesARateThatCountsNoFrames) {
    for (const double Rate : {0.0, -60.0, std::nan(""), double(INFINITY)})
        EXPECT_THROW(TScenePlayer(SceneOf({Typed("a", 0)}), Rate), std::invalid_argument) << Rate;
}

// Shows on the line fixture's device and its 100 × 100 target, drawn with its strip of 2 × 2 cells.
class Show : public TLinesFixture {
protected:
    void Frames(TShow& Played, int32_t Count) {
        for (int32_t I = 0; I < Count; ++I) Played.Frame(Target);
    }
};

// The typewriter shows a letter in its fifth frame: it is on the target only if the fill came first.
TEST_F(Show, FillsTheBackSurfaceThenUpdatesTheLines) {
    TShow Played(DXDraw, SceneOf({Typed("a", 20)}));
    Target.Fill(7);
    Played.Frame(Target);
    EXPECT_EQ(LitPixels(Target), 0) << "before \"Создать\" the frame is black";
    Played.Start();
    Frames(Played, 4);
    ASSERT_EQ(Played.Lines().FCount, 1);
    EXPECT_EQ(LitPixels(Target), 0);
    EXPECT_EQ(Played.Lines().FList[0]->FLetters[0].Counter, 4) << "one Update a frame";
    Frames(Played, 1);
    EXPECT_EQ(Target.Pixel(0, 20), GlyphPixel('a', 0, 0));
    EXPECT_EQ(LitPixels(Target), 4);
}

TEST_F(Show, ClearsEachFrameToTheScenesBackground) {
    TScene Scene = SceneOf({Typed("a", 20)});
    Scene.Background = 0x204060;
    TShow Played(DXDraw, Scene);
    Target.Fill(7);
    Played.Frame(Target);
    for (int32_t Y = 0; Y < Target.Height(); ++Y)
        for (int32_t X = 0; X < Target.Width(); ++X)
            ASSERT_EQ(Target.Pixel(X, Y), 0x204060u) << X << "," << Y;
}

// One channel after another: (s × a + d × (256 − a)) >> 8, the blended draw's weighted mean.
uint32_t Blend(uint32_t Source, uint32_t Ground, int32_t Alpha) {
    uint32_t Result = 0;
    for (const int Shift : {16, 8, 0}) {
        const uint32_t S = (Source >> Shift) & 0xFF, D = (Ground >> Shift) & 0xFF;
        Result |= ((S * uint32_t(Alpha) + D * uint32_t(256 - Alpha)) >> 8) << Shift;
    }
    return Result;
}

// A fading letter is mixed with the background a user sees, not with black: every pixel of the letter
// in each frame of its fade is the blend of its glyph over the background at the letter's strength.
TEST_F(Show, AFadeBlendsWithTheBackground) {
    constexpr uint32_t Ground = 0x3060C0;
    TScene Scene = SceneOf({{10, 20, "a", 2, 0, {}}});
    Scene.Background = Ground;
    TShow Played(DXDraw, Scene);
    Played.Start();
    int32_t Frames = 0;
    for (int32_t Alpha = 0; Alpha < 250; Alpha = Played.Lines().FList[0]->FLetters[0].Value) {
        Played.Frame(Target);
        ASSERT_LT(++Frames, 100) << "the fade never ends";
        const int32_t Strength = Played.Lines().FList[0]->FLetters[0].Value;
        if (Strength >= 250) break;
        for (int32_t Row = 0; Row < 2; ++Row)
            for (int32_t Column = 0; Column < 2; ++Column)
                ASSERT_EQ(Target.Pixel(10 + Column, 20 + Row),
                          Blend(GlyphPixel('a', Row, Column), Ground, Strength))
                    << "frame " << Frames << ", at strength " << Strength;
        EXPECT_EQ(Target.Pixel(9, 20), Ground);
        EXPECT_EQ(Target.Pixel(12, 21), Ground);
    }
    EXPECT_GT(Frames, 20) << "strengths 10 to 240 were seen";
}

TEST_F(Show, StartAddsLineZeroAsCreateDoesAndThePlayerTheTimedLines) {
    TShow Played(DXDraw, SceneOf({Typed("a", 0), Typed("b", 50, 0.05)}), 60);
    Played.Start();
    ASSERT_EQ(Played.Lines().FCount, 1) << "line 0 as \"Создать\" adds it";
    Frames(Played, 1);
    EXPECT_EQ(Played.Lines().FList[0]->FLetters[0].Counter, 1) << "and drawn in frame 1";
    Frames(Played, 2);
    EXPECT_EQ(Played.Lines().FCount, 1);
    Frames(Played, 1);
    ASSERT_EQ(Played.Lines().FCount, 2);
    EXPECT_EQ(Played.Lines().FList[1]->FY, 50);
    EXPECT_EQ(Played.Lines().FList[1]->FLetters[0].Counter, 1) << "drawn once in frame 4";
    EXPECT_EQ(Played.Player()->Frame(), 4) << "the player counts every frame";
    Played.Start();
    EXPECT_EQ(Played.Lines().FCount, 1) << "a new start clears the lines and adds line 0 again";
    EXPECT_EQ(Played.Player()->Frame(), 0);
}

// In a self-playing show a line 0 with a time waits for it; where the buttons walk, times mean nothing.
TEST_F(Show, LineZeroWithATimeIsAddedByTheButtonOrAtItsTime) {
    const TScene Scene = SceneOf({Typed("a", 0, 0.05)});
    TShow Walked(DXDraw, Scene);
    Walked.Start();
    EXPECT_EQ(Walked.Lines().FCount, 1);
    EXPECT_EQ(Walked.Player(), nullptr);
    TShow Played(DXDraw, Scene, 60);
    Played.Start();
    EXPECT_EQ(Played.Lines().FCount, 0);
    Frames(Played, 3);
    EXPECT_EQ(Played.Lines().FCount, 0);
    Frames(Played, 1);
    EXPECT_EQ(Played.Lines().FCount, 1);
}

// The show is over once every timed line has started and all have ended, not at a gap between them.
TEST_F(Show, EndsOnceEveryTimedLineHasStartedAndEnded) {
    TShow Played(DXDraw, SceneOf({Typed("a", 0), Typed("b", 50, 0.5)}), 60);
    Played.Start();
    Frames(Played, 10);
    EXPECT_EQ(Played.Lines().FCount, 0) << "line 0 typed and gone";
    EXPECT_FALSE(Played.Ended());
    Frames(Played, 24);
    EXPECT_TRUE(Played.Player()->AllStarted());
    EXPECT_FALSE(Played.Ended()) << "line 1 runs from frame 31 to 35";
    Frames(Played, 1);
    EXPECT_TRUE(Played.Ended());
}

TEST_F(Show, RefusesARateThatCountsNoFrames) {
    EXPECT_THROW(TShow(DXDraw, SceneOf({Typed("a", 0)}), 0.0), std::invalid_argument);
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
