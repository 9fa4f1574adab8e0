// What the engine's tests share: generated BMP files, a scratch working directory, a headless drawing
// component, and a glyph strip whose every pixel tells which code, row and column it came from.
#pragma once

#include "effects/KelvraUnit.h" // the engine under test

#include <gtest/gtest.h> // TLinesFixture is a test fixture

#include <cstdint>    // pixel values
#include <filesystem> // the scratch directory
#include <functional> // the pixel function of a generated picture, and how a case makes its file
#include <ostream>    // readable case names
#include <string>     // file names and texts
#include <vector>     // raw file bytes

// The bytes of a 24-bit bottom-up BMP whose pixel (X, Y) is Pixel(X, Y) as 0xRRGGBB.
std::vector<unsigned char> MakeBmp(int32_t Width, int32_t Height,
                                   const std::function<uint32_t(int32_t X, int32_t Y)>& Pixel);
void WriteFile(const std::filesystem::path& Path, const std::vector<unsigned char>& Bytes);
// A FIFO, and a socket that stays behind as a file once its descriptor is closed.
void MakeFifo(const std::filesystem::path& Path);
void MakeSocket(const std::filesystem::path& Path);

// Something put at "Font.bmp" in the working directory, and the loader's cause for refusing it, after
// "Cannot load "Font.bmp": ".
struct TFontFileCase {
    const char* Name;
    std::function<void()> Make;
    const char* Cause;
    friend void PrintTo(const TFontFileCase& C, std::ostream* Out) { *Out << C.Name; }
};
// What is not a plain file, or reads as none: a FIFO without a writer would wait for good, and a device
// or a file of /proc that reports no size would be read without end; a read that fails is no empty file.
extern const std::vector<TFontFileCase> NotPlainFontFiles;

// The glyph pixel of a test strip: never 0, and unique per code, row and column of the cell.
constexpr uint32_t GlyphPixel(int32_t Code, int32_t Row, int32_t Column) {
    return (uint32_t(Code) << 16) | (uint32_t(Row) << 8) | uint32_t(Column + 1);
}
// Writes Font.bmp into the working directory: 222 cells of CellWidth × CellHeight filled with GlyphPixel,
// plus Extra columns right of the last cell filled with GlyphPixel(255, ...).
void WriteTestStrip(int32_t CellWidth, int32_t CellHeight, int32_t Extra = 0);

// Whether this build runs under AddressSanitizer or ThreadSanitizer: their run-time reserves terabytes of
// address space for its shadow memory, so that a program under a limit on it cannot start, and reads its
// options and threads from /proc.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SanitizedBuild = true;
#else
inline constexpr bool SanitizedBuild = false;
#endif
#else
inline constexpr bool SanitizedBuild = false;
#endif

// Runs a test in a fresh empty working directory, and returns to the old one afterwards.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FOld, FPath;
};

// The height of the drawing area the engine's tests stand their lines on: the built-in window's.
constexpr int32_t TestAreaHeight = 345;

// A line built by hand in the manager's order of set-up, on a strip of the given cell size.
struct TEffectFixture {
    TEffectFixture(int32_t CellWidth, int32_t CellHeight, int32_t AreaHeight = TestAreaHeight);
    std::unique_ptr<TKelvra> Make(uint8_t Code, const std::string& Text, int32_t X = 0, int32_t Y = 0);
    // Runs Draw until the effect finishes (at most Limit frames) and returns the frame it finished in,
    // or 0 if it never did.
    static int32_t FramesUntilEnd(TKelvra& Effect, TDirectDrawSurface& Target, int32_t Limit = 100000);

    TScratchDir Scratch;
    THeadlessDXDraw DXDraw{TestAreaHeight};
    std::unique_ptr<TKelvraLines> Lines; // loads the strip and sets the metrics
    TDirectDrawSurface Font;
    TDirectDrawSurface Target;
};

// A manager on a strip of 2 × 2 cells, and a 100 × 100 target, for the tests of the list of lines.
class TLinesFixture : public testing::Test {
protected:
    TLinesFixture();
    // The lines' top edges in list order: which line stands where.
    std::vector<int32_t> Ys() const;

    TScratchDir Scratch;
    THeadlessDXDraw DXDraw{TestAreaHeight};
    std::unique_ptr<TKelvraLines> Lines;
    TDirectDrawSurface Target;
};

// Loads Font.bmp from the working directory into a 2 × 2 surface filled with 7, expecting the load to
// fail and to leave that surface, and its device's count of surfaces, as they were. Returns the error's
// message, or "" after a failure of the test when the load succeeds.
std::string FailedLoadMessage();

// Counts the target's pixels that are not 0.
int32_t LitPixels(const TDirectDrawSurface& Surface);
