// The random reveal and the random hide: one pick every fifth frame, each letter picked once.
#include "effects/KelvraUnit.h" // the engine under test

#include "effects/KelvraRandom.h" // the generator seam the tests script
#include "support/TestSupport.h"  // the effect fixture and the glyph strip's pixels

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::min and std::count_if over frames and letters
#include <memory>    // the standard generator, owned by the test
#include <set>       // the values the standard generator yields
#include <string>    // the generator's log
#include <utility>   // std::move of the script
#include <vector>    // the script and the order of the picks

namespace {

constexpr uint8_t Reveal = 8, Hide = 12;
constexpr int32_t CellWidth = 2, CellHeight = 3;

// Returns its script, then counts down through the range again and again; logs "|" for every re-seed
// and each index it returns.
class TScriptedRandom final : public TRandomGenerator {
public:
    explicit TScriptedRandom(std::vector<int32_t> Script = {}) : FScript(std::move(Script)) {}
    void Randomize() override {
        ++Seeds;
        Log += '|';
    }
    int32_t Random(int32_t Range) override {
        const int32_t Index = FNext < FScript.size() ? FScript[FNext++] : Range - 1 - FCountdown++ % Range;
        EXPECT_TRUE(Index >= 0 && Index < Range) << "a scripted index out of range";
        Log += std::to_string(Index);
        return Index;
    }
    int32_t Seeds = 0;
    std::string Log;

private:
    std::vector<int32_t> FScript;
    size_t FNext = 0;
    int32_t FCountdown = 0;
};

int32_t Picked(const TKelvra& Effect) {
    int32_t Count = 0;
    for (const TLetterData& L : Effect.FLetters) Count += L.Value == 1;
    return Count;
}

struct TRandomTimingCase {
    const char* Name;
    uint8_t Code;
    std::string Text;
    int32_t Ends; // the frame in which the effect finishes
    friend void PrintTo(const TRandomTimingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class RandomTiming : public testing::TestWithParam<TRandomTimingCase> {};

TEST_P(RandomTiming, OnePickEveryFifthFrameAndTheLineEndsOnTime) {
    const TRandomTimingCase& C = GetParam();
    TScriptedRandom Generator;
    TEffectFixture F(CellWidth, CellHeight);
    F.Lines->SetRandom(&Generator);
    const int32_t X = 4, Y = 5;
    auto Effect = F.Make(C.Code, C.Text, X, Y);
    const int32_t N = static_cast<int32_t>(C.Text.size());
    int32_t Ends = 0;
    for (int32_t Frame = 1; Frame <= 1000 && !Ends; ++Frame) {
        F.Target.Fill(0);
        Effect->Draw(F.Target);
        if (!Effect->FActive) Ends = Frame;
        const int32_t Picks = std::min(Frame / 5, N);
        ASSERT_EQ(Picked(*Effect), Picks) << "frame " << Frame;
        if (N > 0) {
            ASSERT_EQ(Effect->FLetters[0].Delta, Picks) << "frame " << Frame;
        }
        ASSERT_EQ(Generator.Seeds, Picks) << "frame " << Frame << ": one re-seed per pick";
        // The reveal draws the picked letters, the hide the others, each whole at its own place.
        int32_t Lit = 0;
        for (size_t K = 0; K < C.Text.size(); ++K) {
            const bool Drawn = (Effect->FLetters[K].Value == 1) == (C.Code == Reveal);
            if (!Drawn || C.Text[K] == ' ') continue;
            Lit += CellWidth * CellHeight;
            const int32_t Left = X + static_cast<int32_t>(K) * CellWidth;
            EXPECT_EQ(F.Target.Pixel(Left, Y), GlyphPixel(C.Text[K], 0, 0)) << "frame " << Frame;
            EXPECT_EQ(F.Target.Pixel(Left + 1, Y + 2), GlyphPixel(C.Text[K], 2, 1)) << "frame " << Frame;
        }
        EXPECT_EQ(LitPixels(F.Target), Lit) << "frame " << Frame;
    }
    EXPECT_EQ(Ends, C.Ends);
    const int32_t Letters =
        static_cast<int32_t>(std::count_if(C.Text.begin(), C.Text.end(), [](char B) { return B != ' '; }));
    EXPECT_EQ(LitPixels(F.Target), C.Code == Reveal ? Letters * CellWidth * CellHeight : 0)
        << "the reveal ends showing the whole line, the hide showing nothing";
}

const TRandomTimingCase RandomTimingCases[] = {
    {"RevealOneLetter", Reveal, "a", 6},
    {"RevealThreeLetters", Reveal, "abc", 16},
    {"RevealSpacesCountLikeLetters", Reveal, "a b ", 21},
    {"RevealSpacesOnly", Reveal, "  ", 11},
    {"HideOneLetter", Hide, "a", 6},
    {"HideFourLetters", Hide, "abcd", 21},
    {"HideSpacesCountLikeLetters", Hide, " ab", 16},
    {"EmptyTextEndsAtOnce", Reveal, "", 1},
};
INSTANTIATE_TEST_SUITE_P(Table, RandomTiming, testing::ValuesIn(RandomTimingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TOneLetterCase {
    const char* Name;
    uint8_t Code;
    std::vector<int32_t> Shown; // the frames that show the letter
    friend void PrintTo(const TOneLetterCase& C, std::ostream* Out) { *Out << C.Name; }
};

class RandomOneLetter : public testing::TestWithParam<TOneLetterCase> {};

TEST_P(RandomOneLetter, ShowsTheLetterInTheseFramesOnly) {
    const TOneLetterCase& C = GetParam();
    TScriptedRandom Generator;
    TEffectFixture F(CellWidth, CellHeight);
    F.Lines->SetRandom(&Generator);
    auto Effect = F.Make(C.Code, "a");
    std::vector<int32_t> Shown;
    for (int32_t Frame = 1; Effect->FActive && Frame <= 100; ++Frame) {
        F.Target.Fill(0);
        Effect->Draw(F.Target);
        if (LitPixels(F.Target) > 0) Shown.push_back(Frame);
    }
    EXPECT_EQ(Shown, C.Shown);
}

const TOneLetterCase OneLetterCases[] = {
    {"Reveal", Reveal, {5, 6}},
    {"Hide", Hide, {1, 2, 3, 4}},
};
INSTANTIATE_TEST_SUITE_P(Table, RandomOneLetter, testing::ValuesIn(OneLetterCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RandomPicks, DrawsAgainUntilAnUnpickedLetterComesUpAndNeverPicksOneTwice) {
    // The last pick meets the three picked indexes seven times before the one unpicked letter, 1.
    TScriptedRandom Generator({2, 2, 0, 2, 0, 3, 0, 3, 2, 0, 3, 2, 2, 1});
    TEffectFixture F(CellWidth, CellHeight);
    F.Lines->SetRandom(&Generator);
    auto Effect = F.Make(Hide, "abcd");
    std::vector<size_t> Order;
    for (int32_t Frame = 1; Frame <= 20; ++Frame) {
        const TLetterDataArray Before = Effect->FLetters;
        Effect->Draw(F.Target);
        for (size_t K = 0; K < Before.size(); ++K) {
            ASSERT_FALSE(Before[K].Value == 1 && Effect->FLetters[K].Value != 1) << "a pick is never undone";
            if (Before[K].Value != 1 && Effect->FLetters[K].Value == 1) Order.push_back(K);
        }
    }
    EXPECT_EQ(Order, (std::vector<size_t>{2, 0, 3, 1}));
    EXPECT_EQ(Generator.Log, "|2|20|203|03203221") << "one re-seed before each pick's first draw";
    EXPECT_EQ(Effect->FLetters[0].Delta, 4);
    EXPECT_EQ(TEffectFixture::FramesUntilEnd(*Effect, F.Target), 1);
    EXPECT_EQ(Generator.Log, "|2|20|203|03203221") << "no draw once every letter is picked";
}

TEST(StandardRandom, YieldsEveryValueOfTheRangeAndNothingElse) {
    const std::unique_ptr<TRandomGenerator> Standard = MakeStandardRandom();
    TRandomGenerator& Generator = *Standard;
    Generator.Randomize();
    std::set<int32_t> Seen;
    for (int32_t Draw = 0; Draw < 1000; ++Draw) {
        const int32_t Value = Generator.Random(7);
        ASSERT_TRUE(Value >= 0 && Value < 7) << Value;
        Seen.insert(Value);
    }
    EXPECT_EQ(Seen.size(), 7u);
    EXPECT_EQ(Generator.Random(1), 0);
}

} // namespace
