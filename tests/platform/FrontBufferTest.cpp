// The front buffer: which rectangles of a frame's writes really differ from the screen.
#include "platform/FrontBuffer.h"

#include <gtest/gtest.h> // the test framework

#include <array>      // a rectangle's edges, printable
#include <functional> // the writes of a table row
#include <ostream>    // readable row names
#include <vector>     // the rectangles expected

namespace {

constexpr int32_t Width = 100, Height = 40;
constexpr uint32_t Lit = 0x00C0FFEE;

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
    TDirectDraw Device;
    TDirectDrawSurface Back(Device);
    Back.SetSize(Width, Height);
    TFrontBuffer Front;
    Front.SetSize(Width, Height);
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

} // namespace
