// The BMP check: headers as the decoder reads them, palette and masks, the pixel data's extent, the RLE
// walk.
#include "BmpCheck.h"

#include <algorithm> // std::max
#include <cstring>   // std::memcmp

namespace {

uint32_t U16(const unsigned char* P) { return P[0] | (P[1] << 8); }
uint32_t U32(const unsigned char* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (uint32_t(P[3]) << 24); }

constexpr size_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12; // the OS/2 1.x header with 16-bit sizes
constexpr uint32_t V4HeaderSize = 108;  // the first header that holds its own colour masks

enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// The header sizes of the BMP versions in use: the OS/2 core header, Windows 3, OS/2 2, V4 and V5.
bool KnownHeaderSize(uint32_t Size) {
    switch (Size) {
    case 12:
    case 40:
    case 64:
    case 108:
    case 124:
        return true;
    default:
        return false;
    }
}

std::string Bytes(uint64_t N) { return std::to_string(N) + (N == 1 ? " byte" : " bytes"); }
std::string PerPixel(uint32_t Bits) {
    return std::to_string(Bits) + (Bits == 1 ? " bit" : " bits") + " per pixel";
}
std::string AtByte(size_t At) { return " at byte " + std::to_string(At); }

struct TInfo {
    int64_t Width, Height;
    uint32_t Planes, BitCount, Compression = BI_RGB, ColoursUsed = 0;
};

// A negative height marks rows stored top-down.
int64_t Rows(const TInfo& Info) { return Info.Height < 0 ? -Info.Height : Info.Height; }
bool RunLength(const TInfo& Info) { return Info.Compression == BI_RLE8 || Info.Compression == BI_RLE4; }

TInfo ReadInfo(const unsigned char* H, uint32_t HeaderSize) {
    TInfo Info;
    if (HeaderSize == CoreHeaderSize) {
        // The core header's sizes are read as signed, as the wider headers' are.
        Info.Width = static_cast<int16_t>(U16(H + 4));
        Info.Height = static_cast<int16_t>(U16(H + 6));
        Info.Planes = U16(H + 8);
        Info.BitCount = U16(H + 10);
    } else {
        Info.Width = static_cast<int32_t>(U32(H + 4));
        Info.Height = static_cast<int32_t>(U32(H + 8));
        Info.Planes = U16(H + 12);
        Info.BitCount = U16(H + 14);
        Info.Compression = U32(H + 16);
        Info.ColoursUsed = U32(H + 32);
    }
    return Info;
}

std::string SizeProblem(const TInfo& Info) {
    const int64_t Width = Info.Width, Height = Info.Height, Stored = Rows(Info);
    if (Width <= 0 || Stored == 0)
        return "the picture has no pixels (" + std::to_string(Width) + " × " + std::to_string(Height) + ")";
    const std::string Picture =
        "the picture is " + std::to_string(Width) + " × " + std::to_string(Stored) + " pixels";
    if (Width > MaxBmpWidth || Stored > MaxBmpHeight)
        return Picture + ", more than the " + std::to_string(MaxBmpWidth) + " × " +
               std::to_string(MaxBmpHeight) + " accepted";
    if (Width * Stored > MaxBmpPixels)
        return Picture + ", more than " + std::to_string(MaxBmpPixels) + " in all";
    return {};
}

std::string FormatProblem(const TInfo& Info) {
    if (Info.Planes != 1) return std::to_string(Info.Planes) + " colour planes, not 1";
    switch (Info.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return "unsupported bit depth " + std::to_string(Info.BitCount);
    }
    const uint32_t C = Info.Compression, Bits = Info.BitCount;
    const bool Fits = C == BI_RGB || (C == BI_RLE8 && Bits == 8) || (C == BI_RLE4 && Bits == 4) ||
                      (C == BI_BITFIELDS && (Bits == 16 || Bits == 32));
    if (!Fits) return "unsupported compression " + std::to_string(C) + " at " + PerPixel(Bits);
    if (Bits <= 8 && Info.ColoursUsed > (1u << Bits))
        return "the palette holds " + std::to_string(Info.ColoursUsed) + " colours, more than " +
               std::to_string(1u << Bits) + " at " + PerPixel(Bits);
    return {};
}

// Walks run-length data the way the decoder reads it: a run cut short by the end of the file, a run or delta
// that leaves the picture, and data that ends without its end-of-bitmap marker are refused here, so that the
// decoder never checks. What the data skips on purpose (a delta, an early end of line or of bitmap) the
// decoder leaves at palette index 0.
std::string RunLengthProblem(const unsigned char* Data, size_t Size, size_t At, int64_t Width, int64_t Rows,
                             bool FourBit) {
    int64_t X = 0, Y = 0;
    while (At < Size) {
        const size_t Op = At;
        // Past the last row only line ends and the end of bitmap may follow; the decoder reads no further.
        if (Size - At < 2) {
            if (Y >= Rows) return {};
            return "the RLE data is cut short" + AtByte(Op);
        }
        const uint32_t Count = Data[At], Code = Data[At + 1];
        At += 2;
        if (Count == 0 && Code == 1) return {};
        if (Count == 0 && Code == 0) {
            X = 0;
            ++Y;
            continue;
        }
        if (Y >= Rows) return "the RLE data runs past the last row" + AtByte(Op);
        if (Count == 0 && Code == 2) {
            if (Size - At < 2) return "the RLE data is cut short" + AtByte(Op);
            X += Data[At];
            Y += Data[At + 1];
            At += 2;
            if (X > Width || Y >= Rows) return "an RLE delta" + AtByte(Op) + " moves out of the picture";
            continue;
        }
        // An encoded run of Count pixels, or an absolute run of Code pixels padded to a 16-bit boundary.
        const int64_t Pixels = Count ? Count : Code;
        if (Count == 0) {
            const size_t Stored = FourBit ? (Code + 1) / 2 : Code;
            const size_t Padded = Stored + (Stored & 1);
            if (Size - At < Padded) return "the RLE data is cut short" + AtByte(Op);
            At += Padded;
        }
        if (X + Pixels > Width) return "an RLE run" + AtByte(Op) + " passes the end of its row";
        X += Pixels;
    }
    if (Y >= Rows) return {};
    return "the RLE data ends without an end-of-bitmap marker";
}

// The palette, or the colour masks, must lie inside the file; Layout gets where the palette and the tables
// end, and the masks of direct colours (the fixed ones where the file gives none).
std::string TablesProblem(const unsigned char* Data, size_t Size, uint32_t HeaderSize, const TInfo& Info,
                          TBmpLayout& Layout, uint64_t& TablesEnd) {
    TablesEnd = FileHeaderSize + HeaderSize;
    Layout.PaletteStart = static_cast<size_t>(TablesEnd);
    Layout.PaletteEntry = HeaderSize == CoreHeaderSize ? 3 : 4;
    if (Info.BitCount <= 8) {
        const uint64_t Colours = Info.ColoursUsed ? Info.ColoursUsed : 1u << Info.BitCount;
        TablesEnd += Colours * Layout.PaletteEntry;
        if (TablesEnd > Size) return "the file ends inside the colour table";
        Layout.Colours = static_cast<uint32_t>(Colours);
    } else if (Info.Compression == BI_BITFIELDS) {
        // A V4 or V5 header holds red, green, blue and alpha masks; a shorter one is followed by three.
        const bool InHeader = HeaderSize >= V4HeaderSize;
        const unsigned char* Masks = Data + FileHeaderSize + (InHeader ? 40 : HeaderSize);
        if (!InHeader) TablesEnd += 12;
        if (TablesEnd > Size) return "the file ends inside the colour masks";
        // A channel whose mask covers every bit leaves no room for the others: no real file has one.
        for (int I = 0; I < (InHeader ? 4 : 3); ++I)
            if (U32(Masks + 4 * I) == 0xFFFFFFFFu) return "a colour mask covers all 32 bits";
        for (int I = 0; I < 3; ++I) Layout.Masks[I] = U32(Masks + 4 * I);
    } else if (Info.BitCount == 16) {
        Layout.Masks[0] = 0x7C00, Layout.Masks[1] = 0x03E0, Layout.Masks[2] = 0x001F;
    } else {
        Layout.Masks[0] = 0xFF0000, Layout.Masks[1] = 0x00FF00, Layout.Masks[2] = 0x0000FF;
    }
    return {};
}

// The decoder reads every row of uncompressed pixels whole, padding included; run-length data is walked.
std::string PixelsProblem(const unsigned char* Data, size_t Size, size_t PixelStart, const TInfo& Info) {
    if (RunLength(Info))
        return RunLengthProblem(Data, Size, PixelStart, Info.Width, Rows(Info), Info.Compression == BI_RLE4);
    const uint64_t RowBytes = (uint64_t(Info.Width) * Info.BitCount + 31) / 32 * 4;
    const uint64_t Needed = RowBytes * uint64_t(Rows(Info));
    const uint64_t Present = Size - PixelStart;
    if (Present < Needed)
        return "the file is truncated: " + std::to_string(Present) + " of " + Bytes(Needed) +
               " of pixel data";
    return {};
}

} // namespace

std::string BmpProblem(const unsigned char* Data, size_t Size, TBmpLayout* Layout) {
    if (Size == 0) return "the file is empty";
    if (Size < 2 || std::memcmp(Data, "BM", 2) != 0) return "not a BMP file";
    if (Size < FileHeaderSize + 4) return "the file ends inside the BMP header";

    const uint32_t PixelOffset = U32(Data + 10);
    const uint32_t HeaderSize = U32(Data + FileHeaderSize);
    if (!KnownHeaderSize(HeaderSize)) return "unsupported BMP header size " + std::to_string(HeaderSize);
    if (Size < FileHeaderSize + HeaderSize) return "the file ends inside the BMP header";
    const TInfo Info = ReadInfo(Data + FileHeaderSize, HeaderSize);
    if (std::string Problem = SizeProblem(Info); !Problem.empty()) return Problem;
    if (std::string Problem = FormatProblem(Info); !Problem.empty()) return Problem;

    TBmpLayout Found;
    uint64_t TablesEnd = 0;
    if (std::string Problem = TablesProblem(Data, Size, HeaderSize, Info, Found, TablesEnd); !Problem.empty())
        return Problem;
    // Pixels start at the offset the file header gives, but never before the end of the tables: an offset
    // into the headers (0 in some writers' files) means right after them.
    const uint64_t PixelStart = std::max<uint64_t>(PixelOffset, TablesEnd);
    if (PixelStart >= Size) return "the file ends before its pixel data";
    if (std::string Problem = PixelsProblem(Data, Size, static_cast<size_t>(PixelStart), Info);
        !Problem.empty())
        return Problem;
    if (Layout) {
        Found.Width = static_cast<int32_t>(Info.Width);
        Found.Height = static_cast<int32_t>(Rows(Info));
        Found.RunLength = RunLength(Info);
        Found.TopDown = Info.Height < 0;
        Found.BitCount = Info.BitCount;
        Found.Compression = Info.Compression;
        Found.PixelStart = static_cast<size_t>(PixelStart);
        *Layout = Found;
    }
    return {};
}
