// The scale kinds: their timing, the rectangles their letters are drawn into, and the pictures they end with.
#include "effects/KelvraUnit.h"

#include "support/TestSupport.h" // the effect fixture and the generated glyph strip

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::mismatch over two pictures
#include <string>    // row names and texts
#include <vector>    // frames per letter

namespace {

constexpr uint8_t ScaleCodes[] = {4, 5, 9, 10};

// The code byte of a pixel of the test strip: which letter's glyph it came from.
uint32_t CodeOf(uint32_t Pixel) { return Pixel >> 16; }

struct TTimingCase {
    const char* Name;
    std::string Text;
    std::vector<int32_t> Steps; // the frame of the first step of each letter that is not a space
    std::vector<int32_t> Done;  // the frame in which each of them reaches full scale
    int32_t Ends;               // the frame in which the effect finishes
    friend void PrintTo(const TTimingCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ScaleTiming : public testing::TestWithParam<TTimingCase> {};

TEST_P(ScaleTiming, EachLetterTakesThirtySixFramesAndTheLineEndsInTheFrameAfter) {
    const TTimingCase& C = GetParam();
    TEffectFixture F(2, 2);
    for (uint8_t Code : ScaleCodes) {
        SCOPED_TRACE("code " + std::to_string(Code));
        auto Effect = F.Make(Code, C.Text);
        std::vector<int32_t> Steps, Done;
        int32_t Ends = 0;
        for (int32_t Frame = 1; Frame <= 300 && !Ends; ++Frame) {
            std::vector<int32_t> Before;
            for (const TLetterData& L : Effect->FLetters) Before.push_back(L.Value);
            Effect->Draw(F.Target);
            for (size_t K = 0; K < C.Text.size(); ++K) {
                if (C.Text[K] == ' ') continue;
                if (Before[K] == 0 && Effect->FLetters[K].Value == 1) Steps.push_back(Frame);
                if (Before[K] == 31 && Effect->FLetters[K].Value == 32) Done.push_back(Frame);
            }
            if (!Effect->FActive) Ends = Frame;
        }
        EXPECT_EQ(Steps, C.Steps);
        EXPECT_EQ(Done, C.Done);
        EXPECT_EQ(Ends, C.Ends);
    }
}

const TTimingCase TimingCases[] = {
    {"OneLetter", "a", {5}, {36}, 37},
    {"TwoLetters", "ab", {5, 41}, {36, 72}, 73},
    {"InnerSpaceCostsNoFrame", "a b", {5, 41}, {36, 72}, 73},
    {"LeadingSpaceCostsNoFrame", " a", {5}, {36}, 37},
    {"OneTrailingSpace", "ab ", {5, 41}, {36, 72}, 74},
    {"ThreeTrailingSpacesCostOneFrame", "ab   ", {5, 41}, {36, 72}, 74},
    {"SpacesOnly", "   ", {}, {}, 2},
};
INSTANTIATE_TEST_SUITE_P(Table, ScaleTiming, testing::ValuesIn(TimingCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TGlyphSizeCase {
    const char* Name;
    int32_t Width, Height;
    int32_t FirstShown; // the Value at which a growing-in letter first shows
    int32_t Vanishes;   // the Value from which a shrinking-away letter shows nothing
    friend void PrintTo(const TGlyphSizeCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ScaleGlyphSize : public testing::TestWithParam<TGlyphSizeCase> {};

// Inset by d on every side, a cell of W × H keeps (W - 2d) × (H - 2d) pixels, or none once either is 0.
int32_t InsetArea(int32_t W, int32_t H, int32_t D) { return std::max(W - 2 * D, 0) * std::max(H - 2 * D, 0); }

TEST_P(ScaleGlyphSize, GrowInFirstShowsOnceTheInsetCellIsNotEmpty) {
    const TGlyphSizeCase& C = GetParam();
    TEffectFixture F(C.Width, C.Height);
    auto Effect = F.Make(4, "a", 100, 100);
    for (int32_t Frame = 1; Frame <= 36; ++Frame) {
        F.Target.Fill(0);
        Effect->Draw(F.Target);
        const int32_t Value = Effect->FLetters[0].Value;
        if (Value == 32) break;
        ASSERT_EQ(LitPixels(F.Target), InsetArea(C.Width, C.Height, 32 - Value)) << "at Value " << Value;
        if (LitPixels(F.Target) > 0) {
            EXPECT_EQ(Value, C.FirstShown);
            return;
        }
    }
    FAIL() << "the letter never showed before full size";
}

TEST_P(ScaleGlyphSize, ShrinkAwayVanishesOnceTwiceTheValueReachesTheSmallerSide) {
    const TGlyphSizeCase& C = GetParam();
    TEffectFixture F(C.Width, C.Height);
    auto Effect = F.Make(9, "a", 100, 100);
    for (int32_t Frame = 1; Frame <= 37; ++Frame) {
        F.Target.Fill(0);
        Effect->Draw(F.Target);
        const int32_t Value = Effect->FLetters[0].Value;
        if (LitPixels(F.Target) == 0) {
            EXPECT_EQ(Value, C.Vanishes);
            return;
        }
        ASSERT_EQ(LitPixels(F.Target), InsetArea(C.Width, C.Height, Value)) << "at Value " << Value;
    }
    FAIL() << "the letter never vanished";
}

const TGlyphSizeCase GlyphSizeCases[] = {
    {"Cell8x12", 8, 12, 29, 4},
    {"Cell7x12", 7, 12, 29, 4},
    {"Cell12x5", 12, 5, 30, 3},
    {"Cell62x70", 62, 70, 2, 31},
    {"Cell63x63", 63, 63, 1, 32},
};
INSTANTIATE_TEST_SUITE_P(Table, ScaleGlyphSize, testing::ValuesIn(GlyphSizeCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The nearest source index under the centre of destination pixel U, for Source pixels over Dest.
int32_t Sample(int32_t U, int32_t Dest, int32_t Source) { return (2 * U + 1) * Source / (2 * Dest); }

TEST(ShrinkIn, AnEnlargedLetterAtTheTopLeftCornerIsCutNotSqueezed) {
    TEffectFixture F(8, 12);
    auto Effect = F.Make(5, "a", 5, 10);
    for (int32_t Frame = 1; Frame <= 5; ++Frame) Effect->Draw(F.Target);
    ASSERT_EQ(Effect->FLetters[0].Value, 1);
    // Outset by 31 the home (5, 10, 13, 22) becomes (-26, -21, 44, 53): 70 × 74 pixels, of which the
    // target shows the part from (0, 0) on, so its first row is glyph row 3, not row 0.
    const TRect Enlarged{-26, -21, 44, 53};
    for (int32_t Y = 0; Y < 60; ++Y)
        for (int32_t X = 0; X < 50; ++X) {
            const bool Inside = X < Enlarged.Right && Y < Enlarged.Bottom;
            const int32_t Row = Sample(Y - Enlarged.Top, 74, 12), Column = Sample(X - Enlarged.Left, 70, 8);
            const uint32_t Want = Inside ? GlyphPixel('a', Row, Column) : 0;
            ASSERT_EQ(F.Target.Pixel(X, Y), Want) << "at " << X << "," << Y;
        }
}

TEST(GrowAway, TheGrowingLetterLiesOverItsRightNeighbour) {
    TEffectFixture F(8, 12);
    auto Effect = F.Make(10, "ab", 100, 50);
    for (int32_t Frame = 1; Frame <= 4; ++Frame) Effect->Draw(F.Target);
    EXPECT_EQ(CodeOf(F.Target.Pixel(108, 55)), uint32_t('b')) << "both letters stand while the first waits";
    // Ten steps on, the first letter is outset by 10 and reaches past the whole home of the second.
    for (int32_t Frame = 5; Frame <= 14; ++Frame) {
        F.Target.Fill(0);
        Effect->Draw(F.Target);
    }
    ASSERT_EQ(Effect->FLetters[0].Value, 10);
    for (int32_t Y = 50; Y < 62; ++Y)
        for (int32_t X = 108; X < 116; ++X)
            ASSERT_EQ(CodeOf(F.Target.Pixel(X, Y)), uint32_t('a')) << "at " << X << "," << Y;
}

// Where two pictures differ, for a readable failure.
testing::AssertionResult SamePicture(const TDirectDrawSurface& Got, const TDirectDrawSurface& Want) {
    const int32_t Size = Want.Width() * Want.Height();
    const auto [G, W] = std::mismatch(Got.Bits(), Got.Bits() + Size, Want.Bits());
    if (G == Got.Bits() + Size) return testing::AssertionSuccess();
    const int32_t At = static_cast<int32_t>(G - Got.Bits());
    return testing::AssertionFailure() << "first difference at " << At % Want.Width() << ","
                                       << At / Want.Width() << ": " << std::hex << *G << " instead of " << *W;
}

struct TPictureCase {
    const char* Name;
    uint8_t Code;
    bool BringsIn; // grow-in and shrink-in end with the line; shrink-away and grow-away without it
    friend void PrintTo(const TPictureCase& C, std::ostream* Out) { *Out << C.Name; }
};

class ScalePictures : public testing::TestWithParam<TPictureCase> {};

TEST_P(ScalePictures, FirstWaitingAndLastFramesShowWholeLettersOrNothing) {
    const TPictureCase& C = GetParam();
    TEffectFixture F(8, 12);
    auto Effect = F.Make(C.Code, "ab", 20, 40);
    // The three pictures that matter: nothing, the whole line, and each letter alone at full size.
    TDirectDrawSurface Nothing(F.DXDraw.FDevice), Line(F.DXDraw.FDevice), First(F.DXDraw.FDevice),
        Second(F.DXDraw.FDevice);
    for (TDirectDrawSurface* P : {&Nothing, &Line, &First, &Second})
        P->SetSize(F.Target.Width(), F.Target.Height());
    Line.Draw(20, 40, {0, 0, 16, 12}, Effect->FSurface.get(), true);
    First.Draw(20, 40, {0, 0, 8, 12}, Effect->FSurface.get(), true);
    Second.Draw(28, 40, {8, 0, 16, 12}, Effect->FSurface.get(), true);

    int32_t Frame = 0;
    do {
        ++Frame;
        F.Target.Fill(0);
        Effect->Draw(F.Target);
        if (Frame == 1) {
            EXPECT_TRUE(SamePicture(F.Target, C.BringsIn ? Nothing : Line)) << "first frame";
        }
        if (Frame == 38) {
            EXPECT_TRUE(SamePicture(F.Target, C.BringsIn ? First : Second)) << "second letter waits";
        }
    } while (Effect->FActive && Frame < 100);
    EXPECT_EQ(Frame, 73);
    EXPECT_TRUE(SamePicture(F.Target, C.BringsIn ? Line : Nothing)) << "last frame";
}

const TPictureCase PictureCases[] = {
    {"GrowIn", 4, true},
    {"ShrinkIn", 5, true},
    {"ShrinkAway", 9, false},
    {"GrowAway", 10, false},
};
INSTANTIATE_TEST_SUITE_P(Kinds, ScalePictures, testing::ValuesIn(PictureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
