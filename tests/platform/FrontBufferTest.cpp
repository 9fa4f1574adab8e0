// The front buffer: which rectangles of a frame's writes really differ from the screen.
#include "platform/surfaces/FrontBuffer.h"

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::equal of two surfaces' pixels
#include <array>      // a rectangle's edges, printable
#include <functional> // the writes of a table row
#include <memory>     // sources made and dropped between frames
#include <ostream>    // readable row names
#include <random>     // the frames of the random walk
#include <utility>    // std::as_const, the pixels read without counting as written
#include <vector>     // the rectangles expected, and a frame's draws

namespace {

constexpr int32_t Width = 100, Height = 40;
constexpr uint32_t Lit = 0x00C0FFEE;

// A back surface and the front buffer of what the screen shows, both Width × Height, the front black.
struct TScreen {
    TDirectDraw Device;
    TDirectDrawSurface Back{Device};
    TFrontBuffer Front;
    TScreen() {
        Back.SetSize(Width, Height);
        Front.SetSize(Width, Height);
    }
};

using TEdges = std::array<int32_t, 4>; // left, top, right, bottom, as the test framework prints them

struct TCase {
    const char* Name;
    // Writes to a surface whose pixels the screen shows already, all 0 but a lit pixel at (50, 20).
    std::function<void(TDirectDrawSurface& Back)> Write;
    std::vector<TEdges> Expected;
    friend void PrintTo(const TCase& C, std::ostream* Out) { *Out << C.Name; }
};

void Block(TDirectDrawSurface& Back, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
           uint32_t Pixel) {
    for (int32_t Y = Top; Y < Bottom; ++Y)
        for (int32_t X = Left; X < Right; ++X) Back.SetPixel(X, Y, Pixel);
}

// Bands of the surface are 3 rows high: rows 18 to 20 are one band, 21 to 23 the next.
const TCase Cases[] = {
    {"NothingWritten", [](auto&) {}, {}},
    {"WrittenWithWhatIsShown",
     [](auto& B) { Block(B, 0, 0, Width, Height, 0), B.SetPixel(50, 20, Lit); },
     {}},
    {"OnePixel", [](auto& B) { B.SetPixel(3, 4, Lit); }, {{3, 4, 4, 5}}},
    {"ALitPixelTurnedBlack", [](auto& B) { B.SetPixel(50, 20, 0); }, {{50, 20, 51, 21}}},
    {"TwoPixelsALetterApartInOneRectangle",
     [](auto& B) { B.SetPixel(10, 18, Lit), B.SetPixel(10 + TFrontBuffer::MergeGap + 1, 19, Lit); },
     {{10, 18, 10 + TFrontBuffer::MergeGap + 2, 20}}},
    {"TwoPixelsFurtherApartInTwo",
     [](auto& B) { B.SetPixel(10, 18, Lit), B.SetPixel(10 + TFrontBuffer::MergeGap + 2, 19, Lit); },
     {{10, 18, 11, 19}, {10 + TFrontBuffer::MergeGap + 2, 19, 10 + TFrontBuffer::MergeGap + 3, 20}}},
    {"ABlockAcrossTwoBandsInOneRectangleEach",
     [](auto& B) { Block(B, 60, 19, 66, 23, Lit); },
     {{60, 19, 66, 21}, {60, 21, 66, 23}}},
};

class FrontBufferUpdate : public testing::TestWithParam<TCase> {};

TEST_P(FrontBufferUpdate, HoldsExactlyTheDifferingPixels) {
    TScreen Screen;
    auto& [Device, Back, Front] = Screen;
    Back.SetPixel(50, 20, Lit);
    Front.Update(Back, Back.TakeChanged());

    GetParam().Write(Back);
    std::vector<TEdges> Rects;
    for (const TRect& R : Front.Update(Back, Back.TakeChanged()))
        Rects.push_back({R.Left, R.Top, R.Right, R.Bottom});
    EXPECT_EQ(Rects, GetParam().Expected);
    for (int32_t Y = 0; Y < Height; ++Y)
        for (int32_t X = 0; X < Width; ++X)
            ASSERT_EQ(Front.Bits()[Y * Width + X], Back.Pixel(X, Y) | TFrontBuffer::Opaque)
                << "the front buffer shows the back surface, opaque, at (" << X << ", " << Y << ")";
}

INSTANTIATE_TEST_SUITE_P(Writes, FrontBufferUpdate, testing::ValuesIn(Cases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A frame of letters, as the engine draws them: fill, then draws of cells of the sources.
struct TDraw {
    TDrawRecord::TKind Kind;
    int32_t Source; // index into the sources
    TRect Src, Dest;
    int32_t Alpha;
};

void DrawFrame(TDirectDrawSurface& Back, uint32_t Fill, const std::vector<TDraw>& Draws,
               const std::vector<std::unique_ptr<TDirectDrawSurface>>& Sources) {
    Back.Fill(Fill);
    for (const TDraw& D : Draws) {
        const TDirectDrawSurface* Source = Sources[D.Source].get();
        if (D.Kind == TDrawRecord::TKind::Point) Back.Draw(D.Dest.Left, D.Dest.Top, D.Src, Source, true);
        if (D.Kind == TDrawRecord::TKind::Stretch) Back.StretchDraw(D.Dest, D.Src, Source, true);
        if (D.Kind == TDrawRecord::TKind::Alpha) Back.DrawAlpha(D.Dest, D.Src, Source, true, D.Alpha);
    }
}

// A source of 4 cells of 8 × 8, each pixel a colour or the colour key 0.
std::unique_ptr<TDirectDrawSurface> MakeSource(TDirectDraw& Device, std::mt19937& Random) {
    auto Source = std::make_unique<TDirectDrawSurface>(Device);
    Source->SetSize(32, 8);
    for (int32_t Y = 0; Y < 8; ++Y)
        for (int32_t X = 0; X < 32; ++X) Source->SetPixel(X, Y, Random() % 3 ? Random() & 0xFFFFFFu : 0);
    return Source;
}

TDraw RandomDraw(std::mt19937& Random, int32_t Sources) {
    const auto Kind = static_cast<TDrawRecord::TKind>(Random() % 3);
    const int32_t Cell = static_cast<int32_t>(Random() % 4) * 8;
    const int32_t X = static_cast<int32_t>(Random() % 70) - 6, Y = static_cast<int32_t>(Random() % 50) - 6;
    const int32_t Size = Kind == TDrawRecord::TKind::Point ? 8 : 4 + static_cast<int32_t>(Random() % 12);
    return {Kind,
            static_cast<int32_t>(Random() % Sources),
            {Cell, 0, Cell + 8, 8},
            {X, Y, X + Size, Y + Size},
            static_cast<int32_t>(Random() % 300)};
}

// Frames that change in every way a frame can: draws moved, added, dropped, swapped, blended anew; a
// source's pixels changed, or a source dropped and another made, perhaps where it lay; pixels set by hand;
// another fill; frames drawn without a present. After each present the front buffer must be the back
// surface, opaque, however little it compared; and after every frame the back surface, which refills
// where its log tells that draws went, must be a surface without a log that is drawn alike.
TEST(FrontBufferUpdate, ShowsTheBackSurfaceAfterEveryFrameOfRandomChanges) {
    int32_t Spared = 0; // frames that compared less than was written
    for (uint32_t Seed = 1; Seed <= 200; ++Seed) {
        SCOPED_TRACE(testing::Message() << "seed " << Seed);
        std::mt19937 Random(Seed);
        TScreen Screen;
        auto& [Device, Back, Front] = Screen;
        Back.SetDrawLog(&Front.Log());
        TDirectDrawSurface Plain(Device);
        Plain.SetSize(Width, Height);
        std::vector<std::unique_ptr<TDirectDrawSurface>> Sources;
        for (int32_t I = 0; I < 3; ++I) Sources.push_back(MakeSource(Device, Random));
        std::vector<TDraw> Draws;
        for (int32_t I = 0; I < 12; ++I) Draws.push_back(RandomDraw(Random, 3));
        uint32_t Fill = 0;
        for (int32_t Frame = 0; Frame < 30; ++Frame) {
            const size_t Pick = Random() % Draws.size();
            switch (Random() % 10) {
            case 0:
                Draws[Pick].Dest.Left += 1, Draws[Pick].Dest.Right += 1;
                break;
            case 1:
                Draws.insert(Draws.begin() + Pick, RandomDraw(Random, 3));
                break;
            case 2:
                if (Draws.size() > 1) Draws.erase(Draws.begin() + Pick);
                break;
            case 3:
                std::swap(Draws[Pick], Draws[(Pick + 1) % Draws.size()]);
                break;
            case 4:
                Draws[Pick].Alpha = static_cast<int32_t>(Random() % 300);
                break;
            case 5:
                Sources[Random() % 3]->SetPixel(Random() % 32, Random() % 8, Random() & 0xFFFFFFu);
                break;
            case 6:
                Sources[Random() % 3] = MakeSource(Device, Random);
                break;
            case 7:
                Fill = Random() % 2 ? 0 : 0x203040;
                break;
            default:
                break;
            }
            DrawFrame(Back, Fill, Draws, Sources);
            DrawFrame(Plain, Fill, Draws, Sources);
            if (Random() % 8 == 0) {
                const int32_t X = Random() % Width, Y = Random() % Height;
                const uint32_t Pixel = Random() & 0xFFFFFFu;
                Back.SetPixel(X, Y, Pixel);
                Plain.SetPixel(X, Y, Pixel);
            }
            // Through const views: the mutable pixels count as a write of every pixel.
            const uint32_t* BackPixels = std::as_const(Back).Bits();
            ASSERT_TRUE(std::equal(BackPixels, BackPixels + Width * Height, std::as_const(Plain).Bits()))
                << "the back surface of frame " << Frame << " is not what its fill and draws make";
            // Now and then a frame that is not presented, or one more frame drawn over it without a fill.
            if (Random() % 8 == 0) continue;
            if (Random() % 8 == 0) {
                Back.Draw(3, 3, {0, 0, 8, 8}, Sources[0].get(), true);
                Plain.Draw(3, 3, {0, 0, 8, 8}, Sources[0].get(), true);
            }
            const TChangedRects Changed = Back.TakeChanged();
            int64_t Written = 0;
            for (const TRect& R : Changed) Written += int64_t(R.Width()) * R.Height();
            Front.Update(Back, Changed);
            Spared += Front.Compared() < Written;
            for (int32_t Y = 0; Y < Height; ++Y)
                for (int32_t X = 0; X < Width; ++X)
                    ASSERT_EQ(Front.Bits()[Y * Width + X], Back.Pixel(X, Y) | TFrontBuffer::Opaque)
                        << "pixel (" << X << ", " << Y << ") of frame " << Frame;
        }
    }
    EXPECT_GT(Spared, 2000) << "frames told apart by their draws, of 6000";
}

// Letters at rest and one that moves: only the moving letter's old and new places are compared.
TEST(FrontBufferUpdate, ComparesOnlyUnderTheDrawsThatChanged) {
    TScreen Screen;
    auto& [Device, Back, Front] = Screen;
    Back.SetDrawLog(&Front.Log());
    std::mt19937 Random(7);
    std::vector<std::unique_ptr<TDirectDrawSurface>> Sources;
    Sources.push_back(MakeSource(Device, Random));
    std::vector<TDraw> Line;
    for (int32_t I = 0; I < 10; ++I)
        Line.push_back(
            {TDrawRecord::TKind::Point, 0, {I % 4 * 8, 0, I % 4 * 8 + 8, 8}, {I * 9, 10, I * 9, 10}, 0});
    DrawFrame(Back, 0, Line, Sources);
    Front.Update(Back, Back.TakeChanged());
    EXPECT_EQ(Front.Compared(), 10 * 64) << "every letter is new";
    DrawFrame(Back, 0, Line, Sources);
    EXPECT_TRUE(Front.Update(Back, Back.TakeChanged()).empty());
    EXPECT_EQ(Front.Compared(), 0) << "the same letters drawn again";
    Line[4].Dest.Top += 1;
    DrawFrame(Back, 0, Line, Sources);
    Front.Update(Back, Back.TakeChanged());
    EXPECT_EQ(Front.Compared(), 8 * 9)
        << "one letter moved down a row: the box of its places before and after";
}

} // namespace
