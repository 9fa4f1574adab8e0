// Our BMP decoder: paletted, direct-colour and run-length pixels of a file the check has accepted.
#include "BmpDecode.h"

#include <algorithm> // std::fill of the pixels run-length data skips
#include <bit>       // std::countr_zero, std::bit_width of the colour masks
#include <vector>    // the palette in display pixels

namespace {

enum : uint32_t { BI_RLE4 = 2 };

uint32_t U16(const unsigned char* P) { return P[0] | (P[1] << 8); }
uint32_t U32(const unsigned char* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (uint32_t(P[3]) << 24); }

// The colour table as display pixels, padded with black to 256 entries so that any index of 8 bits or less
// reads an entry: past the file's table it is black.
std::vector<uint32_t> Palette(const unsigned char* Data, const TBmpLayout& L) {
    std::vector<uint32_t> Colours(256, 0);
    for (uint32_t I = 0; I < L.Colours; ++I) {
        const unsigned char* E = Data + L.PaletteStart + size_t(I) * L.PaletteEntry;
        Colours[I] = uint32_t(E[2]) << 16 | uint32_t(E[1]) << 8 | E[0];
    }
    return Colours;
}

// One channel of a direct-colour pixel, taken by its mask and brought to 8 bits.
class TChannel {
public:
    explicit TChannel(uint32_t Mask)
        : FMask(Mask), FShift(Mask ? std::countr_zero(Mask) : 0), FBits(std::bit_width(Mask >> FShift)) {}
    uint32_t Of(uint32_t Pixel) const {
        const uint32_t Value = (Pixel & FMask) >> FShift;
        return FBits >= 8 ? Value >> (FBits - 8) : Value << (8 - FBits);
    }

private:
    uint32_t FMask;
    int FShift, FBits;
};

// The row of the output that stored row R (counted from the first in the file) fills.
uint32_t* OutputRow(const TBmpLayout& L, uint32_t* Out, int32_t R) {
    const int32_t Y = L.TopDown ? R : L.Height - 1 - R;
    return Out + size_t(Y) * size_t(L.Width);
}

void DecodePaletted(const unsigned char* Data, const TBmpLayout& L, uint32_t* Out) {
    const std::vector<uint32_t> Colours = Palette(Data, L);
    const size_t RowBytes = (size_t(L.Width) * L.BitCount + 31) / 32 * 4;
    const uint32_t Bits = L.BitCount, PerByte = 8 / Bits, Low = (1u << Bits) - 1;
    for (int32_t R = 0; R < L.Height; ++R) {
        const unsigned char* Row = Data + L.PixelStart + RowBytes * size_t(R);
        uint32_t* Line = OutputRow(L, Out, R);
        // The first pixel of a byte is in its highest bits.
        for (int32_t X = 0; X < L.Width; ++X) {
            const uint32_t Shift = 8 - Bits * (uint32_t(X) % PerByte + 1);
            Line[X] = Colours[(Row[uint32_t(X) / PerByte] >> Shift) & Low];
        }
    }
}

void DecodeDirect(const unsigned char* Data, const TBmpLayout& L, uint32_t* Out) {
    const TChannel Red(L.Masks[0]), Green(L.Masks[1]), Blue(L.Masks[2]);
    const size_t RowBytes = (size_t(L.Width) * L.BitCount + 31) / 32 * 4;
    const size_t Step = L.BitCount / 8;
    for (int32_t R = 0; R < L.Height; ++R) {
        const unsigned char* P = Data + L.PixelStart + RowBytes * size_t(R);
        uint32_t* Line = OutputRow(L, Out, R);
        for (int32_t X = 0; X < L.Width; ++X, P += Step) {
            const uint32_t Pixel = Step == 2 ? U16(P) : Step == 3 ? uint32_t(P[2]) << 16 | U16(P) : U32(P);
            Line[X] = Red.Of(Pixel) << 16 | Green.Of(Pixel) << 8 | Blue.Of(Pixel);
        }
    }
}

// Run-length data, walked as the check walked it: every run and delta stays inside the picture.
void DecodeRunLength(const unsigned char* Data, size_t Size, const TBmpLayout& L, uint32_t* Out) {
    const std::vector<uint32_t> Colours = Palette(Data, L);
    const bool FourBit = L.Compression == BI_RLE4;
    std::fill(Out, Out + size_t(L.Width) * size_t(L.Height), Colours[0]);
    size_t At = L.PixelStart;
    int32_t X = 0, R = 0;
    auto Put = [&](uint32_t Index) { OutputRow(L, Out, R)[X++] = Colours[Index]; };
    while (At + 2 <= Size) {
        const uint32_t Count = Data[At], Code = Data[At + 1];
        At += 2;
        if (Count == 0 && Code == 1) return;
        if (Count == 0 && Code == 0) {
            X = 0;
            ++R;
            continue;
        }
        if (R >= L.Height) return;
        if (Count == 0 && Code == 2) {
            X += Data[At];
            R += Data[At + 1];
            At += 2;
            continue;
        }
        if (Count) {
            // An encoded run: one index repeated, or for 4 bits two indexes by turns.
            for (uint32_t K = 0; K < Count; ++K) Put(FourBit ? (K % 2 ? Code & 15 : Code >> 4) : Code);
            continue;
        }
        // An absolute run of Code pixels, padded to 16 bits.
        const size_t Stored = FourBit ? (Code + 1) / 2 : Code;
        for (uint32_t K = 0; K < Code; ++K) {
            const unsigned char Byte = Data[At + (FourBit ? K / 2 : K)];
            Put(FourBit ? (K % 2 ? Byte & 15 : Byte >> 4) : Byte);
        }
        At += Stored + (Stored & 1);
    }
}

} // namespace

void DecodeBmp(const unsigned char* Data, size_t Size, const TBmpLayout& Layout, uint32_t* Out) {
    if (Layout.RunLength)
        DecodeRunLength(Data, Size, Layout, Out);
    else if (Layout.BitCount <= 8)
        DecodePaletted(Data, Layout, Out);
    else
        DecodeDirect(Data, Layout, Out);
}
