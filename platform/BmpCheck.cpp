// The BMP header check: file header, the info header in its known sizes, palette and pixel data extent.
#include "BmpCheck.h"

#include <cstring> // std::memcmp

namespace {

// Decides whether a BMP's bytes can go to a decoder, answering with the cause of the first failed
// check or an empty string. The checks run in file order, and each length check comes before the
// reads that rely on it: signature, header size, dimensions, depth and compression, tables, then
// pixel data. Fields are put together byte by byte, low byte first, so neither alignment nor the
// machine's byte order matters.
uint32_t U16(const unsigned char* P) { return P[0] | (P[1] << 8); }
// The top byte is widened to unsigned before the shift, since as an int a value of 0x80 or more
// would reach the sign bit.
uint32_t U32(const unsigned char* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (uint32_t(P[3]) << 24); }

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12; // the OS/2 1.x header with 16-bit sizes
constexpr uint32_t InfoHeaderSize = 40;

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

bool KnownHeaderSize(uint32_t Size) {
    switch (Size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
    }
}

std::string Bytes(uint64_t N) { return std::to_string(N) + (N == 1 ? " byte" : " bytes"); }

} // namespace

std::string BmpProblem(const unsigned char* Data, size_t Size) {
    if (Size == 0) return "the file is empty";
    if (Size < 2 || std::memcmp(Data, "BM", 2) != 0) return "not a BMP file";
    // The extra 4 bytes cover the info header's own size field, read just below.
    if (Size < FileHeaderSize + 4) return "the file ends inside the BMP header";

    const uint32_t PixelOffset = U32(Data + 10);
    const uint32_t HeaderSize = U32(Data + FileHeaderSize);
    if (!KnownHeaderSize(HeaderSize)) return "unknown BMP header size " + std::to_string(HeaderSize);
    if (Size < FileHeaderSize + HeaderSize) return "the file ends inside the BMP header";
    const unsigned char* H = Data + FileHeaderSize;

    int64_t Width, Height;
    uint32_t BitCount, Compression = BI_RGB, ColoursUsed = 0;
    if (HeaderSize == CoreHeaderSize) {
        // This header's sizes are unsigned, so its height cannot be negative.
        Width = U16(H + 4);
        Height = U16(H + 6);
        BitCount = U16(H + 10);
    } else {
        Width = static_cast<int32_t>(U32(H + 4));
        Height = static_cast<int32_t>(U32(H + 8));
        BitCount = U16(H + 14);
        // Shorter headers end before these fields, which then keep their defaults: uncompressed,
        // and a full palette.
        if (HeaderSize >= 20) Compression = U32(H + 16);
        if (HeaderSize >= 36) ColoursUsed = U32(H + 32);
    }
    // A negative height marks rows stored top-down.
    const int64_t Rows = Height < 0 ? -Height : Height;
    if (Width <= 0 || Rows == 0) return "the picture has no pixels (" + std::to_string(Width) + " × " +
                                        std::to_string(Height) + ")";
    if (Width > MaxBmpWidth || Rows > MaxBmpHeight)
        return "the picture is " + std::to_string(Width) + " × " + std::to_string(Rows) +
               " pixels, more than the " + std::to_string(MaxBmpWidth) + " × " + std::to_string(MaxBmpHeight) +
               " accepted";

    switch (BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return "unsupported bit depth " + std::to_string(BitCount);
    }
    const bool CompressionFits = Compression == BI_RGB || (Compression == BI_RLE8 && BitCount == 8) ||
                                 (Compression == BI_RLE4 && BitCount == 4) ||
                                 (Compression == BI_BITFIELDS && (BitCount == 16 || BitCount == 32));
    if (!CompressionFits)
        return "unsupported compression " + std::to_string(Compression) + " at " + std::to_string(BitCount) +
               " bits per pixel";

    // The palette, or the three colour masks that follow a plain info header, must lie inside the file.
    uint64_t TablesEnd = FileHeaderSize + HeaderSize;
    if (BitCount <= 8) {
        const uint64_t MaxColours = uint64_t(1) << BitCount;
        if (ColoursUsed > MaxColours)
            return "the palette holds " + std::to_string(ColoursUsed) + " colours, more than " +
                   std::to_string(MaxColours) + " at " + std::to_string(BitCount) + " bits per pixel";
        // Zero stands for the full palette: 256 entries at 8 bits, so after a 40-byte header the
        // tables end at 14 + 40 + 256 * 4 = 1078.
        const uint64_t Colours = ColoursUsed ? ColoursUsed : MaxColours;
        TablesEnd += Colours * (HeaderSize == CoreHeaderSize ? 3 : 4);
    } else if (Compression == BI_BITFIELDS && HeaderSize == InfoHeaderSize) {
        TablesEnd += 12;
    }
    if (TablesEnd > Size) return "the file ends inside the colour table";

    // This also keeps the subtraction for Present from wrapping below zero.
    if (PixelOffset >= Size) return "the pixel data starts beyond the end of the file";
    // Run-length rows have no fixed size, so the dimensions give no byte count to compare.
    if (Compression == BI_RLE8 || Compression == BI_RLE4) return {};

    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, which round up to 12
    // bytes.
    const uint64_t RowBytes = (uint64_t(Width) * BitCount + 31) / 32 * 4;
    const uint64_t Needed = RowBytes * uint64_t(Rows);
    const uint64_t Present = Size - PixelOffset;
    if (Present < Needed)
        return "the file is truncated: " + std::to_string(Present) + " of " + Bytes(Needed) + " of pixel data";
    return {};
}
