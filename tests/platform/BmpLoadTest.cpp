// Loading a surface from BMP files: the pixels of a good file, and a clear refusal of bad ones.
#include "platform/surfaces/Surfaces.h"

#include "platform/surfaces/BmpCheck.h"   // the largest file the loader reads
#include "support/TestSupport.h" // generated BMP files, FIFOs and sockets in a scratch directory

#include <gtest/gtest.h> // the test framework

namespace {

TEST(BmpLoad, ReadsThePixelsOfA24BitFile) {
    TScratchDir Scratch;
    // Every pixel gets its own value with unequal channels, so swapped rows, columns or colour
    // bytes show up: (0, 0) is 0x010203 and (2, 1) is 0x030609 + 1 = 0x03060A.
    WriteFile("Pic.bmp", MakeBmp(3, 2, [](int32_t X, int32_t Y) { return uint32_t(0x10203 * (X + 1) + Y); }));
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    Surface.LoadFromFile("Pic.bmp");
    ASSERT_EQ(Surface.Width(), 3);
    ASSERT_EQ(Surface.Height(), 2);
    for (int32_t Y = 0; Y < 2; ++Y)
        for (int32_t X = 0; X < 3; ++X) EXPECT_EQ(Surface.Pixel(X, Y), uint32_t(0x10203 * (X + 1) + Y));
}

// Patches a little-endian 32-bit field of generated BMP bytes.
std::vector<unsigned char> With32(std::vector<unsigned char> Bytes, size_t At, uint32_t Value) {
    // The low byte goes first: 1'000'000 is 0x0F4240 and is stored as 40 42 0F 00. Nothing checks
    // the range, so At + 3 must lie inside Bytes.
    for (int I = 0; I < 4; ++I) Bytes[At + I] = (Value >> (8 * I)) & 0xFF;
    return Bytes;
}

std::vector<unsigned char> GoodBmp() {
    // At three bytes a pixel a row takes 60 bytes, already a multiple of 4 and so without padding.
    // The 10 rows make the 600 bytes that the TruncatedPixels row counts on.
    return MakeBmp(20, 10, [](int32_t, int32_t) { return 0x808080u; });
}

class BadFile : public testing::TestWithParam<TFontFileCase> {};

TEST_P(BadFile, FailsNamingTheFileAndTheCauseAndKeepsTheSurface) {
    TScratchDir Scratch;
    // Runs after Scratch is set up, because the rows create Font.bmp by a relative name.
    GetParam().Make();
    const std::string Message = FailedLoadMessage();
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix.
    EXPECT_EQ(Message.rfind("Cannot load \"Font.bmp\": ", 0), 0u) << Message;
    EXPECT_NE(Message.find(GetParam().Cause), std::string::npos) << Message;
}

// Each cause may be just a part of the message. The patched offsets 18, 22 and 30 are the BMP
// header's width, height and compression.
const TFontFileCase BadFiles[] = {
    {"Missing", [] {}, "no such file"},
    {"Directory", [] { std::filesystem::create_directory("Font.bmp"); }, "it is a directory"},
    {"Empty", [] { WriteFile("Font.bmp", {}); }, "the file is empty"},
    {"Text",
     [] {
         WriteFile("Font.bmp", {'h', 'e', 'l', 'l', 'o'});
     },
     "not a BMP file"},
    {"Png",
     [] {
         WriteFile("Font.bmp",
                   {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
     },
     "not a BMP file"},
    {"HeaderOnly",
     [] {
         auto B = GoodBmp();
         // Keeps the 14-byte file header and only 6 bytes of the header after it.
         B.resize(20);
         WriteFile("Font.bmp", B);
     },
     "the file ends inside the BMP header"},
    {"TruncatedPixels",
     [] {
         auto B = GoodBmp();
         // Leaves 600 - 7 = 593 bytes of pixels under an intact header.
         B.resize(B.size() - 7);
         WriteFile("Font.bmp", B);
     },
     "the file is truncated: 593 of 600 bytes of pixel data"},
    {"HugeWidth", [] { WriteFile("Font.bmp", With32(GoodBmp(), 18, 1'000'000)); },
     "more than the 65536 × 4096"},
    {"HugeHeight", [] { WriteFile("Font.bmp", With32(GoodBmp(), 22, 0x7FFFFFFF)); },
     "more than the 65536 × 4096"},
    {"ZeroWidth", [] { WriteFile("Font.bmp", With32(GoodBmp(), 18, 0)); }, "the picture has no pixels"},
    {"UnknownCompression", [] { WriteFile("Font.bmp", With32(GoodBmp(), 30, 9)); },
     "unsupported compression 9"},
    {"LargerThanAnyBmp",
     [] {
         WriteFile("Font.bmp", GoodBmp());
         // Grows a valid file to one byte past the limit, so that only its size is wrong.
         std::filesystem::resize_file("Font.bmp", MaxBmpFileSize + 1);
     },
     "the file is too large for a BMP picture"},
};
INSTANTIATE_TEST_SUITE_P(Refusals, BadFile, testing::ValuesIn(BadFiles),
                         [](const auto& Info) { return std::string(Info.param.Name); });
INSTANTIATE_TEST_SUITE_P(NotPlainFiles, BadFile, testing::ValuesIn(NotPlainFontFiles),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
