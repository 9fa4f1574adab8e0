// The generated BMP files: every variant the decoder reads loads to its pixels, every broken one is refused
// by cause.
#include "platform/surfaces/BmpCheck.h" // the check on its own: a refusal comes before the decoder reads or allocates anything
#include "platform/surfaces/Surfaces.h" // the loader

#include "BmpCorpus.h"           // the files
#include "support/TestSupport.h" // the scratch directory, file writing and a headless drawing component

#include <gtest/gtest.h> // the test framework

#include <algorithm> // std::count
#include <cstring>   // std::memset
#include <memory>    // the blocks that scribble on the heap

namespace {

std::vector<uint32_t> PixelsOf(const TDirectDrawSurface& Surface) {
    return {Surface.Bits(), Surface.Bits() + static_cast<size_t>(Surface.Width()) * Surface.Height()};
}

testing::AssertionResult SamePixels(const std::vector<uint32_t>& Got, const std::vector<uint32_t>& Want,
                                    int32_t Width) {
    if (Got.size() != Want.size())
        return testing::AssertionFailure() << Got.size() << " pixels, not " << Want.size();
    for (size_t I = 0; I < Got.size(); ++I)
        if (Got[I] != Want[I])
            return testing::AssertionFailure() << "pixel (" << I % Width << ", " << I / Width << ") is 0x"
                                               << std::hex << Got[I] << ", not 0x" << Want[I];
    return testing::AssertionSuccess();
}

// Frees blocks of every size up to a few times the picture's, filled with a pattern: a decoder that gets one
// of them back and leaves pixels unwritten shows the pattern instead of what it showed before.
void ScribbleOnTheHeap(size_t PictureBytes) {
    std::vector<std::unique_ptr<unsigned char[]>> Blocks;
    for (size_t Size = 16; Size <= 4 * PictureBytes + 256; Size += 16) {
        Blocks.emplace_back(new unsigned char[Size]);
        std::memset(Blocks.back().get(), 0xA5, Size);
        // Keep the compiler from leaving out blocks that are never read.
        asm volatile("" : : "r"(Blocks.back().get()) : "memory");
    }
}

class GoodFile : public testing::TestWithParam<TGoodBmp> {};

TEST_P(GoodFile, LoadsToItsPixelsAndToTheSameOnesAgain) {
    const TGoodBmp& C = GetParam();
    TScratchDir Scratch;
    WriteFile("Font.bmp", C.Bytes);
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    Surface.LoadFromFile("Font.bmp");
    ASSERT_EQ(Surface.Width(), C.Width);
    ASSERT_EQ(Surface.Height(), C.Height);
    const std::vector<uint32_t> First = PixelsOf(Surface);
    EXPECT_TRUE(SamePixels(First, C.Pixels, C.Width));

    ScribbleOnTheHeap(First.size() * 4);
    Surface.LoadFromFile("Font.bmp");
    EXPECT_TRUE(SamePixels(PixelsOf(Surface), First, C.Width)) << "the second load differs from the first";
}

INSTANTIATE_TEST_SUITE_P(Corpus, GoodFile, testing::ValuesIn(GoodBmps()),
                         [](const auto& Info) { return Info.param.Name; });

class BrokenFile : public testing::TestWithParam<TBadBmp> {
protected:
    BrokenFile() { WriteFile("Font.bmp", GetParam().Bytes); }
    std::string Message() const { return "Cannot load \"Font.bmp\": " + GetParam().Cause; }
    TScratchDir Scratch;
};

TEST_P(BrokenFile, IsRefusedByTheCheckNamingTheCauseAndKeepsTheSurface) {
    const TBadBmp& C = GetParam();
    EXPECT_EQ(BmpProblem(C.Bytes.data(), C.Bytes.size()), C.Cause);
    EXPECT_EQ(FailedLoadMessage(), Message());
}

TEST_P(BrokenFile, LeavesNoLineManagerAndALiveOneAsItWas) {
    WriteFile("Live.bmp", MakeBmp(222 * 7, 8, [](int32_t, int32_t) { return 0x123456u; }));
    THeadlessDXDraw LiveDXDraw(TestAreaHeight);
    const TKelvraLines Live(LiveDXDraw, "Live.bmp");
    THeadlessDXDraw DXDraw(TestAreaHeight);
    try {
        TKelvraLines Lines(DXDraw);
        ADD_FAILURE() << "the construction must fail";
    } catch (const EDirectDrawSurfaceError& Error) {
        EXPECT_EQ(Error.what(), Message());
    }
    EXPECT_EQ(DXDraw.FDevice.SurfaceCount(), 0) << "the font surface is released";
    EXPECT_EQ(Live.Context().LetterWidth, 7);
    EXPECT_EQ(Live.Context().LetterHeight, 8);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BrokenFile, testing::ValuesIn(BadBmps()),
                         [](const auto& Info) { return Info.param.Name; });

// The bound is on the pixels: the largest picture loads, and one column more is refused before the loader
// allocates it.
TEST(BmpBound, TheLargestPictureLoadsAndOneColumnMoreIsRefused) {
    constexpr int32_t Side = 4096;
    static_assert(int64_t(Side) * Side == MaxBmpPixels);
    TScratchDir Scratch;
    WriteFile("Font.bmp", BlankRleBmp(Side, Side));
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    Surface.LoadFromFile("Font.bmp");
    ASSERT_EQ(Surface.Width(), Side);
    ASSERT_EQ(Surface.Height(), Side);
    const std::vector<uint32_t> Pixels = PixelsOf(Surface);
    EXPECT_NE(Pixels[0], 0u) << "palette colour 0 of the file";
    EXPECT_EQ(std::count(Pixels.begin(), Pixels.end(), Pixels[0]), MaxBmpPixels)
        << "every skipped pixel is colour 0";

    const TBytes Wider = BlankRleBmp(Side + 1, Side);
    EXPECT_EQ(BmpProblem(Wider.data(), Wider.size()),
              "the picture is 4097 × 4096 pixels, more than 16777216 in all");
}

} // namespace
