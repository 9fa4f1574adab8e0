// Frames kept until they are taken, and then written only where they differ: every pixel as the same
// fill and draws written at once leave it, whatever happens to the surface and its sources in between.
#include "platform/surfaces/DrawnChanges.h" // the changes taken, which keep the surface's frames
#include "platform/surfaces/Surfaces.h"

#include <gtest/gtest.h> // the test framework

#include <cstdint>    // pixels and coordinates
#include <functional> // what a row does in a frame
#include <memory>     // sources made and dropped within a frame
#include <optional>   // the changes of the side that keeps its frames
#include <ostream>    // readable row names
#include <span>       // the rectangles handed out
#include <string>     // row names
#include <vector>     // copies of a surface's pixels

namespace {

// Taller than the pieces of rows a frame is settled by, so that draws reach across them.
constexpr int32_t Width = 40, Height = 72;
constexpr uint32_t Ground = 0x000000;

// A picture of distinct pixels with the colour key 0 scattered in it, so that keyed draws leave holes.
void Paint(TDirectDrawSurface& Source, uint32_t Seed) {
    Source.SetSize(8, 6);
    for (int32_t Y = 0; Y < 6; ++Y)
        for (int32_t X = 0; X < 8; ++X)
            Source.SetPixel(X, Y, (X + Y) % 3 == 0 ? 0 : 0x102030u * (Seed + 1) + 0x010101u * (X + 8 * Y));
}

// One side of a comparison: a target on a device of its own, and the sources its frames draw from.
struct TSide {
    explicit TSide(bool Keep)
        : Back(Device), Source(std::make_unique<TDirectDrawSurface>(Device)), Cover(Device) {
        Back.SetSize(Width, Height);
        Paint(*Source, 0);
        TPixelImage Picture{4, 4, std::vector<uint32_t>(16, 0x80402010u)};
        Picture.Pixels[5] = 0xFF00FF00u;
        Cover.LoadCoverage(Picture);
        if (Keep) Changes.emplace(Back);
    }
    TDirectDraw Device;
    TDirectDrawSurface Back;
    std::unique_ptr<TDirectDrawSurface> Source;
    TDirectDrawSurface Cover;
    std::optional<TDrawnChanges> Changes;
    uint32_t Read = 0; // a pixel read within a frame
};

// Letters as the effects draw them, every kind: some at rest, some moving, one growing, one fading, one
// coming and going, overlapping each other.
void Letters(TSide& S, int32_t Frame) {
    const TDirectDrawSurface* Source = S.Source.get();
    S.Back.Draw(2, 2, {0, 0, 8, 6}, Source, true);             // at rest
    S.Back.Draw(4 + Frame % 7, 3, {0, 0, 8, 6}, Source, true); // moving over the one at rest
    S.Back.StretchDraw({10 - Frame % 5, 8, 18 + Frame % 5, 16 + Frame % 3}, {1, 0, 7, 6}, Source, true);
    S.Back.DrawAlpha({20, 4, 28, 10}, {0, 0, 8, 6}, Source, true, 40 * (Frame % 6) + 10);
    S.Back.DrawAlpha({22, 6, 34, 15}, {0, 0, 8, 6}, Source, true, 128); // scaled and blended, at rest
    if (Frame % 4 < 2) S.Back.Draw(30, 14, {0, 0, 8, 6}, Source, false);
    S.Back.DrawCoverage({26 + Frame % 3, 12, 32 + Frame % 3, 18}, {0, 0, 4, 4}, &S.Cover,
                        256 - 30 * (Frame % 5));
    S.Back.StretchDraw({-3, 18, 7, 30}, {0, 0, 8, 6}, Source, true); // cut by the surface's edge
    S.Back.DrawAlpha({4, 26 + Frame % 4, 16, 40}, {0, 0, 8, 6}, Source, true, 25 * (Frame % 9) + 20);
    S.Back.StretchDraw({30, 58, 45, 76 + Frame % 2}, {0, 0, 8, 6}, Source, true);
    S.Back.DrawAlpha({26, 60, 36, 70}, {0, 0, 8, 6}, Source, true, 90);
}

struct TKeptCase {
    const char* Name;
    // One frame onto the side: its fill, its draws, and whatever else happens in it.
    std::function<void(TSide&, int32_t Frame)> Frame;
    friend void PrintTo(const TKeptCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TKeptCase KeptCases[] = {
    {"LettersOfEveryKind",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         Letters(S, Frame);
     }},
    {"APixelSetByHandBetweenFrames",
     [](TSide& S, int32_t Frame) {
         if (Frame % 3 == 1) S.Back.SetPixel(Frame % Width, 5, 0xABCDEF);
         S.Back.Fill(Ground);
         Letters(S, Frame);
     }},
    {"APixelSetByHandAmongTheDraws",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         Letters(S, Frame);
         if (Frame % 3 == 1) S.Back.SetPixel(3, 3, 0xABCDEF);
         S.Back.Draw(1, 1, {0, 0, 8, 6}, S.Source.get(), true);
     }},
    {"TheSourceRepaintedAfterItIsDrawn",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         Letters(S, Frame);
         if (Frame % 4 == 2) Paint(*S.Source, static_cast<uint32_t>(Frame));
         S.Back.Draw(12, 1, {0, 0, 8, 6}, S.Source.get(), true);
     }},
    {"TheSourceDrawnOnAfterItIsDrawn",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         Letters(S, Frame);
         if (Frame % 4 == 2) S.Source->Draw(Frame % 5, 1, {0, 0, 4, 4}, &S.Cover, false);
         S.Back.Draw(12, 1, {0, 0, 8, 6}, S.Source.get(), true);
     }},
    {"TheSourceGoneBeforeTheFrameIsTaken",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         auto Passing = std::make_unique<TDirectDrawSurface>(S.Device);
         Paint(*Passing, static_cast<uint32_t>(Frame % 2));
         S.Back.Draw(14, 15, {0, 0, 8, 6}, Passing.get(), true);
         Letters(S, Frame);
         Passing.reset();
         // Another made where it lay must not pass for it.
         auto Next = std::make_unique<TDirectDrawSurface>(S.Device);
         Paint(*Next, 7);
     }},
    {"ThePixelsReadAmongTheDraws",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         Letters(S, Frame);
         S.Read = S.Back.Pixel(4, 4); // the frame so far
         S.Back.Draw(6 + Frame % 3, 9, {0, 0, 8, 6}, S.Source.get(), true);
     }},
    {"TheSurfaceDrawnOntoItself",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         Letters(S, Frame);
         S.Back.Draw(20 + Frame % 2, 16, {2, 2, 12, 8}, &S.Back, true);
     }},
    {"AnotherFillInTheFrame",
     [](TSide& S, int32_t Frame) {
         S.Back.Fill(Ground);
         Letters(S, Frame);
         if (Frame % 5 == 3) S.Back.Fill(0x334455);
         Letters(S, Frame + 1);
     }},
};

class KeptFrames : public testing::TestWithParam<TKeptCase> {};

// The side whose frames are kept and written where they differ holds after every frame the pixels of the
// side that writes every draw at once, and every pixel that differs from its frame before lies in a
// rectangle handed out.
TEST_P(KeptFrames, HoldThePixelsOfTheDrawsWrittenAtOnce) {
    TSide Kept(true), Plain(false);
    const TDirectDrawSurface& Shown = Kept.Back;
    std::vector<uint32_t> Before(Shown.Bits(), Shown.Bits() + Width * Height);
    for (int32_t Frame = 0; Frame < 60 && !HasFailure(); ++Frame) {
        GetParam().Frame(Kept, Frame);
        GetParam().Frame(Plain, Frame);
        const std::span<const TRect> Changed = Kept.Changes->Take();
        ASSERT_EQ(Kept.Read, Plain.Read) << "frame " << Frame << ": the pixel read within it";
        for (int32_t Y = 0; Y < Height; ++Y)
            for (int32_t X = 0; X < Width; ++X) {
                const uint32_t Now = Kept.Back.Pixel(X, Y);
                ASSERT_EQ(Now, Plain.Back.Pixel(X, Y)) << "frame " << Frame << ", pixel " << X << ", " << Y;
                if (Now == Before[size_t(Y) * Width + X]) continue;
                bool Inside = false;
                for (const TRect& R : Changed)
                    Inside = Inside || (X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom);
                ASSERT_TRUE(Inside) << "frame " << Frame << ": pixel " << X << ", " << Y
                                    << " changed outside";
            }
        Before.assign(Shown.Bits(), Shown.Bits() + Width * Height);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, KeptFrames, testing::ValuesIn(KeptCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct TDisjointCase {
    const char* Name;
    std::vector<TRect> Parts;
    friend void PrintTo(const TDisjointCase& C, std::ostream* Out) { *Out << C.Name; }
};

const TDisjointCase DisjointCases[] = {
    {"None", {}},
    {"OneAlone", {{2, 3, 9, 7}}},
    {"TheSameTwice", {{2, 3, 9, 7}, {2, 3, 9, 7}}},
    {"OneInsideAnother", {{0, 0, 20, 20}, {5, 5, 8, 9}}},
    {"ACross", {{0, 8, 30, 12}, {12, 0, 16, 30}}},
    {"SideBySide", {{0, 0, 5, 5}, {5, 0, 9, 5}}},
    {"AGrowingLetter", {{10, 10, 26, 42}, {8, 6, 28, 46}, {11, 12, 25, 40}}},
    {"EmptyAmongThem", {{3, 3, 3, 9}, {1, 1, 4, 4}, {6, 2, 6, 2}}},
    {"AStaircase", {{0, 0, 10, 10}, {5, 5, 15, 15}, {10, 10, 20, 20}, {15, 15, 25, 25}, {2, 18, 7, 22}}},
};

class DisjointParts : public testing::TestWithParam<TDisjointCase> {};

// The rectangles made from the parts cover each of the parts' pixels once, and no other pixel.
TEST_P(DisjointParts, CoverEveryPixelOfThePartsOnce) {
    const std::vector<TRect>& Parts = GetParam().Parts;
    std::vector<TRect> Out;
    TDisjointRoom Room;
    Disjoint(Parts, Out, Room);
    for (int32_t Y = -1; Y < 50; ++Y)
        for (int32_t X = -1; X < 50; ++X) {
            const auto In = [&](const TRect& R) {
                return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
            };
            bool Covered = false;
            for (const TRect& R : Parts) Covered = Covered || In(R);
            int32_t Times = 0;
            for (const TRect& R : Out) Times += In(R);
            ASSERT_EQ(Times, Covered ? 1 : 0) << "pixel " << X << ", " << Y;
        }
}

INSTANTIATE_TEST_SUITE_P(Parts, DisjointParts, testing::ValuesIn(DisjointCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
