// BMP files made in code: a writer for every header, depth and compression, and the good and broken files.
#include "BmpCorpus.h"

#include <QBuffer> // the PNG impostor is written by Qt's own PNG writer into memory
#include <QImage>  // the picture of the PNG impostor

#include <climits>    // INT_MIN, the most negative height
#include <functional> // the pixel functions of the pictures

namespace {

// Multi-byte numbers go out low byte first, whatever the byte order of the machine. V above 16
// bits loses its upper half without notice, which is how Put32 can hand over its two halves.
void Put16(TBytes& B, uint32_t V) {
    B.push_back(V & 0xFF);
    B.push_back((V >> 8) & 0xFF);
}
// The low half goes first, so 0x12345678 becomes 78 56 34 12.
void Put32(TBytes& B, uint32_t V) {
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}

// The values as they stand in the header's compression field. The broken files also write 4 and 9
// there as plain numbers, so Compression is a uint32_t and not limited to these four.
enum : uint32_t { BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3 };

// Everything the headers of a BMP file can say, and its pixel data as stored.
struct TBmpFields {
    // The size also picks the layout Build writes: 12 has 16-bit sizes and palette entries of 3
    // bytes, 40 and above has 32-bit sizes and entries of 4 bytes, and from 108 on the masks lie
    // inside the header instead of after it.
    uint32_t HeaderSize = 40;
    int32_t Width = 5, Height = 3; // as stored: a negative height means rows stored top-down
    uint16_t Planes = 1, BitCount = 24;
    uint32_t Compression = BI_RGB;
    // Written as it stands and never compared with Palette, so a file can claim 257 colours while
    // it stores 16. A 12-byte header has no place for it.
    uint32_t ColoursUsed = 0;
    std::vector<uint32_t> Palette = {}; // 0xRRGGBB
    std::vector<uint32_t> Masks = {};   // red, green, blue (, alpha): after a short header, or in a V4/V5 one
    uint32_t Gap = 0;                   // bytes between the tables and the pixel data
    int64_t PixelOffset = -1;           // the file header's pixel offset; -1: where the pixel data starts
    TBytes Pixels = {};
};

// Where the pixel data really begins, from the file's first byte, whatever PixelOffset claims.
// With a 40-byte header and 16 colours it is 14 + 40 + 16 * 4 = 118. Build writes this number
// before the tables exist, so the sizes counted here must match what it appends later.
size_t PixelStart(const TBmpFields& S) {
    size_t End = 14 + S.HeaderSize + S.Palette.size() * (S.HeaderSize == 12 ? 3 : 4);
    // The same condition as at the end of Build: a header of 108 bytes or more already counts its
    // masks in HeaderSize, and adding them again would move the start 12 or 16 bytes too far.
    if (S.HeaderSize < 108) End += S.Masks.size() * 4;
    return End + S.Gap;
}

// Writes the file header, the info header, the palette, the masks, the gap and the pixels in that
// order. Nothing is checked or corrected, so that a wrong value in the fields reaches the file as
// it is.
TBytes Build(const TBmpFields& S) {
    TBytes B{'B', 'M'};
    const size_t Start = PixelStart(S);
    // The file size follows from the bytes really written, so it stays true even when the pixel
    // offset below is a false one.
    Put32(B, static_cast<uint32_t>(Start + S.Pixels.size()));
    Put32(B, 0);
    // Only a negative PixelOffset is replaced by the real start. 0, 60 or 1000 are written as
    // given, while the pixels stay at Start.
    Put32(B, static_cast<uint32_t>(S.PixelOffset < 0 ? int64_t(Start) : S.PixelOffset));
    Put32(B, S.HeaderSize);
    // The short header ends after the bit count: Compression, ColoursUsed and the data size are
    // dropped. Width and height keep their low 16 bits, so a height of -3 is stored as 0xFFFD.
    if (S.HeaderSize == 12) {
        Put16(B, static_cast<uint16_t>(S.Width));
        Put16(B, static_cast<uint16_t>(S.Height));
        Put16(B, S.Planes);
        Put16(B, S.BitCount);
    } else {
        // The cast keeps the bits of a negative number: -3 becomes 0xFFFFFFFD and INT_MIN becomes
        // 0x80000000.
        Put32(B, static_cast<uint32_t>(S.Width));
        Put32(B, static_cast<uint32_t>(S.Height));
        Put16(B, S.Planes);
        Put16(B, S.BitCount);
        Put32(B, S.Compression);
        // The size of Pixels as it is, not one worked out from width, height and depth; changing
        // those fields leaves it alone.
        Put32(B, static_cast<uint32_t>(S.Pixels.size()));
        Put32(B, 2835); // 72 dots per inch, both ways
        Put32(B, 2835);
        Put32(B, S.ColoursUsed);
        Put32(B, 0);
        // The ten fields above fill 40 bytes, so the masks land at byte 54. All four places are
        // written, and a mask that is not given is 0: three masks mean no alpha.
        if (S.HeaderSize >= 108)
            for (size_t I = 0; I < 4; ++I) Put32(B, I < S.Masks.size() ? S.Masks[I] : 0);
        // The rest of a longer header (colour space, end points, gamma, intent, profile) stays 0.
        B.resize(14 + S.HeaderSize, 0);
    }
    // An entry is stored blue, green, red, and outside the 12-byte header a fourth byte of 0
    // follows. PixelStart counts the same 3 or 4 bytes an entry.
    for (uint32_t Colour : S.Palette) {
        B.push_back(Colour & 0xFF);
        B.push_back((Colour >> 8) & 0xFF);
        B.push_back((Colour >> 16) & 0xFF);
        if (S.HeaderSize != 12) B.push_back(0);
    }
    // Masks follow as a table of their own only after a short header; a longer one has them
    // already.
    if (S.HeaderSize < 108)
        for (uint32_t Mask : S.Masks) Put32(B, Mask);
    // The filler is not 0 and is no colour of the picture's first stored pixel, so a reader that
    // ignores the pixel offset and starts right after the headers gets a wrong picture.
    B.resize(B.size() + S.Gap, 0xEE);
    B.insert(B.end(), S.Pixels.begin(), S.Pixels.end());
    return B;
}

// B is a copy, so one good file can be cut at many places. Size has to be below the file's own
// size, since resize would otherwise lengthen it with zeros.
TBytes Cut(TBytes B, size_t Size) {
    B.resize(Size);
    return B;
}

// Overwrites four bytes of a finished file, low byte first; At + 3 must lie inside it. It serves
// where Build cannot: a HeaderSize of 0 in the fields would make Build's resize cut the header
// off, so that file is built whole and its size field at byte 14 is patched.
TBytes With32(TBytes B, size_t At, uint32_t Value) {
    for (size_t I = 0; I < 4; ++I) B[At + I] = (Value >> (8 * I)) & 0xFF;
    return B;
}

using TPixelFunction = std::function<uint32_t(int32_t X, int32_t Y)>;

// Distinct colours that are never black, so that a pixel left at index 0 is told from one never written.
uint32_t PaletteColour(uint32_t I) {
    // The factors are odd, so each channel takes all 256 values before it repeats, and indexes up
    // to 255 get different colours. Index 0 gives 0x0B071D and index 1 gives 0x306252.
    return ((I * 37 + 11) & 0xFF) << 16 | ((I * 91 + 7) & 0xFF) << 8 | ((I * 53 + 29) & 0xFF);
}
std::vector<uint32_t> Palette(uint32_t Colours) {
    std::vector<uint32_t> Result;
    for (uint32_t I = 0; I < Colours; ++I) Result.push_back(PaletteColour(I));
    return Result;
}

// Rows of stored values (palette indexes, or 16-, 24- or 32-bit pixels) as a BMP stores them: from the
// bottom row up unless TopDown, each row padded to 4 bytes.
TBytes PackRows(uint16_t Bits, int32_t Width, int32_t Height, bool TopDown, const TPixelFunction& Stored) {
    // Rounds the row up to whole 32-bit words. Five pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes with one of padding; three rows make the 48 bytes that the
    // truncation messages count. At 8 bits a row takes 8 bytes. Height must be positive here, and
    // callers pass the sign as TopDown.
    const size_t RowBytes = (size_t(Width) * Bits + 31) / 32 * 4;
    TBytes Out(RowBytes * Height, 0);
    for (int32_t R = 0; R < Height; ++R) {
        // R counts rows in the file, Y rows of the picture from the top. Stored is asked by Y, so
        // the same function serves both directions.
        const int32_t Y = TopDown ? R : Height - 1 - R;
        unsigned char* Row = Out.data() + RowBytes * R;
        for (int32_t X = 0; X < Width; ++X) {
            const uint32_t V = Stored(X, Y);
            if (Bits < 8) {
                // The leftmost pixel takes the highest bits: at 4 bits X = 0 is shifted by 4 and X
                // = 1 by 0, at 1 bit X = 0 is shifted by 7. The values are joined by OR into a
                // zeroed row and not masked, so one wider than Bits would spoil its left
                // neighbour.
                const int32_t PerByte = 8 / Bits;
                Row[X / PerByte] |= V << (8 - Bits * (X % PerByte + 1));
            } else {
                // Low byte first, which turns a 24-bit 0xRRGGBB into the stored order blue, green,
                // red.
                for (int32_t K = 0; K < Bits / 8; ++K) Row[X * (Bits / 8) + K] = (V >> (8 * K)) & 0xFF;
            }
        }
    }
    return Out;
}

// Run-length data for rows of palette indexes, bottom row first: repeats as encoded runs, stretches of three
// or more different pixels as absolute runs, a line end after each row and the end of bitmap after the last.
TBytes EncodeRle(bool FourBit, int32_t Width, int32_t Height, const TPixelFunction& Index) {
    TBytes Out;
    for (int32_t Y = Height - 1; Y >= 0; --Y) {
        // Counts equal pixels from X on, at least 1 and not past the row's end. It stops at 255
        // because the count is stored in one byte.
        auto RunAt = [&](int32_t X) {
            int32_t N = 1;
            while (X + N < Width && N < 255 && Index(X + N, Y) == Index(X, Y)) ++N;
            return N;
        };
        // In the 4-bit form the value byte holds two pixels that alternate along the run, so both
        // halves get the same index: 4 becomes 0x44.
        auto Encoded = [&](int32_t N, uint32_t V) {
            Out.push_back(static_cast<unsigned char>(N));
            Out.push_back(static_cast<unsigned char>(FourBit ? V << 4 | V : V));
        };
        // For the top row of RleIndex, 1 1 1 2 3 4 4, this gives the pairs 3 1, then 1 2 and 1 3
        // for the two single pixels, then 2 4.
        for (int32_t X = 0; X < Width;) {
            if (const int32_t Run = RunAt(X); Run >= 2) {
                Encoded(Run, Index(X, Y));
                X += Run;
                continue;
            }
            // RunAt(X) is 1 at this point, so Literal comes out as at least 1 and the outer loop
            // always moves on. The stretch ends where the next repeat begins.
            int32_t Literal = 0;
            while (X + Literal < Width && Literal < 254 && RunAt(X + Literal) < 2) ++Literal;
            // After a 0 byte, the counts 0, 1 and 2 mean line end, end of bitmap and delta, so an
            // absolute run cannot be shorter than three; one or two pixels go out as runs of one.
            if (Literal < 3) {
                for (int32_t K = 0; K < Literal; ++K) Encoded(1, Index(X + K, Y));
            } else {
                Out.push_back(0);
                Out.push_back(static_cast<unsigned char>(Literal));
                // In the 4-bit form an even K opens a new byte with its upper half and an odd K
                // fills the lower half. The indexes 5 to 11 become 56 78 9A B0, with the last half
                // left at 0.
                TBytes Stored;
                for (int32_t K = 0; K < Literal; ++K) {
                    const uint32_t V = Index(X + K, Y);
                    if (!FourBit)
                        Stored.push_back(static_cast<unsigned char>(V));
                    else if (K % 2 == 0)
                        Stored.push_back(static_cast<unsigned char>(V << 4));
                    else
                        Stored.back() |= V;
                }
                // The data of an absolute run takes an even number of bytes. Seven 8-bit pixels
                // need one byte of padding; seven 4-bit ones fill four bytes and need none.
                if (Stored.size() % 2) Stored.push_back(0);
                Out.insert(Out.end(), Stored.begin(), Stored.end());
            }
            X += Literal;
        }
        // Y = 0 is the top row and is stored last, so there the end-of-bitmap code 0 1 stands in
        // place of the line end 0 0.
        Out.push_back(0);
        Out.push_back(Y == 0 ? 1 : 0);
    }
    return Out;
}

// Pairs the file with the picture expected from it. Pixels is filled from Colour, top row first
// and left to right, whichever way the file stores its rows, and never by reading the file back.
TGoodBmp Good(std::string Name, const TBmpFields& Fields, const TPixelFunction& Colour) {
    const int32_t Rows = Fields.Height < 0 ? -Fields.Height : Fields.Height;
    TGoodBmp Result{std::move(Name), Build(Fields), Fields.Width, Rows, {}};
    for (int32_t Y = 0; Y < Rows; ++Y)
        for (int32_t X = 0; X < Fields.Width; ++X) Result.Pixels.push_back(Colour(X, Y));
    return Result;
}

// A paletted picture of 5 × 3 whose every pixel has its own index, spread over the palette by Step.
TGoodBmp Paletted(std::string Name, TBmpFields Fields, uint32_t Step) {
    // No count in the header stands for the full palette of the depth: 2, 16 or 256 colours.
    const uint32_t Colours = Fields.ColoursUsed ? Fields.ColoursUsed : 1u << Fields.BitCount;
    // The stored data and the expected colours both go through this one function, so they cannot
    // drift apart. At 8 bits with Step 37 the last pixel gets 14 * 37 = 518, which wraps to 6.
    // With fewer than 15 colours the indexes repeat; at 1 bit they alternate between 0 and 1. The
    // 5 ties it to a width of 5.
    auto Index = [=](int32_t X, int32_t Y) { return (uint32_t(X + 5 * Y) * Step) % Colours; };
    Fields.Palette = Palette(Colours);
    Fields.Pixels = PackRows(Fields.BitCount, Fields.Width,
                             Fields.Height < 0 ? -Fields.Height : Fields.Height, Fields.Height < 0, Index);
    return Good(std::move(Name), Fields, [=](int32_t X, int32_t Y) { return PaletteColour(Index(X, Y)); });
}

// A picture of 5 × 3 in direct colours, each channel of each pixel its own.
uint32_t Red(int32_t X, int32_t Y) { return uint32_t(X * 50 + Y * 7 + 20) & 0xFF; }
uint32_t Green(int32_t X, int32_t Y) { return uint32_t(Y * 80 + X * 3 + 30) & 0xFF; }
// Here the mask does change values: at X = 4, Y = 2 the sum is 330 and wraps to 74. Red and Green
// stay below 256 over the whole 5 × 3 picture.
uint32_t Blue(int32_t X, int32_t Y) { return uint32_t(X * Y * 30 + 90) & 0xFF; }
uint32_t Rgb(int32_t X, int32_t Y) { return Red(X, Y) << 16 | Green(X, Y) << 8 | Blue(X, Y); }

// Stored gives a pixel's raw value as the file holds it, Colour the 0xRRGGBB expected from it. The
// two must describe the same picture, for nothing here derives one from the other. Any Pixels
// already in Fields are replaced.
TGoodBmp Direct(std::string Name, TBmpFields Fields, const TPixelFunction& Stored,
                const TPixelFunction& Colour) {
    Fields.Pixels = PackRows(Fields.BitCount, Fields.Width,
                             Fields.Height < 0 ? -Fields.Height : Fields.Height, Fields.Height < 0, Stored);
    return Good(std::move(Name), Fields, Colour);
}

TGoodBmp TrueColour(std::string Name, TBmpFields Fields) { return Direct(std::move(Name), Fields, Rgb, Rgb); }

// The decoder widens a 5- or 6-bit channel by shifting it to the top of the byte.
TGoodBmp Rgb555() {
    // Each channel keeps its top five bits. The pixel at 0, 0 has red 20, green 30 and blue 90,
    // stored as 2, 3 and 11 and expected back as 16, 24 and 88.
    auto R = [](int32_t X, int32_t Y) { return Red(X, Y) >> 3; };
    auto G = [](int32_t X, int32_t Y) { return Green(X, Y) >> 3; };
    auto B = [](int32_t X, int32_t Y) { return Blue(X, Y) >> 3; };
    // Without masks, 16 bits per pixel means five bits a channel, with the top bit unused. The
    // expected shifts join two steps: 19 is 3 to widen red and 16 to place it.
    return Direct(
        "16Bit555", {.BitCount = 16},
        [=](int32_t X, int32_t Y) { return R(X, Y) << 10 | G(X, Y) << 5 | B(X, Y); },
        [=](int32_t X, int32_t Y) { return R(X, Y) << 19 | G(X, Y) << 11 | B(X, Y) << 3; });
}

TGoodBmp Rgb565Bitfields() {
    auto R = [](int32_t X, int32_t Y) { return Red(X, Y) >> 3; };
    // Green has six bits here and loses only two: 30 is stored as 7 and expected back as 28, where
    // the 5-bit form gives 24.
    auto G = [](int32_t X, int32_t Y) { return Green(X, Y) >> 2; };
    auto B = [](int32_t X, int32_t Y) { return Blue(X, Y) >> 3; };
    return Direct(
        "16BitBitfields565", {.BitCount = 16, .Compression = BI_BITFIELDS, .Masks = {0xF800, 0x07E0, 0x001F}},
        [=](int32_t X, int32_t Y) { return R(X, Y) << 11 | G(X, Y) << 5 | B(X, Y); },
        [=](int32_t X, int32_t Y) { return R(X, Y) << 19 | G(X, Y) << 10 | B(X, Y) << 3; });
}

// Run-length pictures: 7 × 3 with runs, stretches of different pixels and single pixels.
constexpr int32_t RleWidth = 7;
// Y counts from the top. The indexes stay below 16, so one table serves the 4-bit and the 8-bit
// form. The middle row has no repeats and becomes an absolute run; the bottom one is a run of six
// and a single pixel.
uint32_t RleIndex(int32_t X, int32_t Y) {
    static const uint32_t Rows[3][RleWidth] = {
        {1, 1, 1, 2, 3, 4, 4}, {5, 6, 7, 8, 9, 10, 11}, {12, 12, 12, 12, 12, 12, 3}};
    return Rows[Y][X];
}

// Both depths get the same 40-byte header and 16 colours, so the run-length data starts at byte
// 118 in either. Indexes used in a stream have to stay below 16 to have a colour.
TBmpFields RleFields(bool FourBit, int32_t Width, int32_t Height, TBytes Stream) {
    return {.Width = Width,
            .Height = Height,
            .BitCount = uint16_t(FourBit ? 4 : 8),
            .Compression = FourBit ? BI_RLE4 : BI_RLE8,
            .ColoursUsed = 16,
            .Palette = Palette(16),
            .Pixels = std::move(Stream)};
}

TGoodBmp Rle(std::string Name, bool FourBit) {
    return Good(std::move(Name), RleFields(FourBit, RleWidth, 3, EncodeRle(FourBit, RleWidth, 3, RleIndex)),
                [](int32_t X, int32_t Y) { return PaletteColour(RleIndex(X, Y)); });
}

// Hand-written run-length data for 5 × 3 that leaves pixels out on purpose; Indexes lists the picture from
// the top row down, and a pixel the data skips is index 0.
TGoodBmp RleSkipping(std::string Name, bool FourBit, TBytes Stream, std::vector<uint32_t> Indexes) {
    // In the first delta case, 2 1 paints two pixels of the bottom row, the delta 0 2 2 1 moves
    // two right and one up to X = 4, and 1 2 paints that one pixel. The four pixels to its left
    // stay 0, as do the last three of the bottom row. Indexes must list all 15 pixels.
    return Good(std::move(Name), RleFields(FourBit, 5, 3, std::move(Stream)),
                [=](int32_t X, int32_t Y) { return PaletteColour(Indexes[Y * 5 + X]); });
}

// Rle8: a small 5 × 3 run-length file whose data is Stream; the cause of a broken one names the offset
// Op of an operation counted from the start of the data.
TBmpFields Rle8(TBytes Stream) { return RleFields(false, 5, 3, std::move(Stream)); }
// The data begins at 118, so operation 4 reads " at byte 122". The number fits the 4-bit files
// too, since RleFields gives them the same header and palette.
std::string RleAt(size_t Op) { return " at byte " + std::to_string(PixelStart(Rle8({})) + Op); }

// 54 bytes of headers and 48 of pixels, 102 in all; the cuts at 54 + 10 or 54 + 47 are counted
// from this layout.
TBmpFields Plain24() { return {.Pixels = PackRows(24, 5, 3, false, Rgb)}; }

// A complete picture in another format, so it can only be turned away for its kind and not for
// damage.
TBytes Png() {
    QImage Picture(4, 2, QImage::Format_RGB32);
    Picture.fill(0x336699);
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Picture.save(&Buffer, "PNG");
    return TBytes(Bytes.begin(), Bytes.end());
}

} // namespace

// The data is just an end-of-bitmap code, so the file takes 120 bytes whatever size it claims.
// That makes sizes beyond the limits cheap to test: 8192 × 4096 keeps each side within its bound,
// but its 33554432 pixels are over the 16777216 allowed in all.
TBytes BlankRleBmp(int32_t Width, int32_t Height) {
    TBmpFields Fields = Rle8({0, 1});
    Fields.Width = Width;
    Fields.Height = Height;
    return Build(Fields);
}

std::vector<TGoodBmp> GoodBmps() {
    // Fills the unused top byte of plain 32-bit pixels. The expected colours leave it out, so a
    // reader that let it through would be noticed.
    const uint32_t Junk = 0x5Au << 24;
    return {
        Paletted("1Bit", {.BitCount = 1}, 1),
        Paletted("4Bit", {.BitCount = 4}, 7),
        Paletted("4BitSixColoursUsed", {.BitCount = 4, .ColoursUsed = 6}, 1),
        Paletted("8Bit", {.BitCount = 8}, 37),
        Paletted("8BitTwelveColoursUsed", {.BitCount = 8, .ColoursUsed = 12}, 5),
        Paletted("8BitTopDown", {.Height = -3, .BitCount = 8}, 37),
        Rgb555(),
        Rgb565Bitfields(),
        TrueColour("24Bit", {}),
        TrueColour("24BitTopDown", {.Height = -3}),
        TrueColour("24BitGapBeforeThePixels", {.Gap = 6}),
        // Pixels are never read from inside the headers: an offset of 0 means right after them.
        TrueColour("24BitPixelOffsetZero", {.PixelOffset = 0}),
        Paletted("8BitPixelOffsetInsideThePalette", {.BitCount = 8, .ColoursUsed = 16, .PixelOffset = 60}, 3),
        Direct(
            "32Bit", {.BitCount = 32}, [=](int32_t X, int32_t Y) { return Junk | Rgb(X, Y); }, Rgb),
        Direct(
            "32BitBitfields",
            {.BitCount = 32, .Compression = BI_BITFIELDS, .Masks = {0x0000FF00, 0x00FF0000, 0xFF000000}},
            [](int32_t X, int32_t Y) { return Red(X, Y) << 8 | Green(X, Y) << 16 | Blue(X, Y) << 24; }, Rgb),
        // Ten bits a channel (as 10-bit video writes them): each keeps its top eight.
        Direct(
            "32BitBitfields101010",
            {.BitCount = 32, .Compression = BI_BITFIELDS, .Masks = {0x3FF00000, 0x000FFC00, 0x000003FF}},
            [](int32_t X, int32_t Y) {
                // The two low bits of each channel are set to 3, 1 and 2, so that they are present
                // to be dropped: red 20 is stored as 83, and 83 >> 2 is 20 again. The expected
                // picture is therefore plain Rgb.
                return (Red(X, Y) << 2 | 3) << 20 | (Green(X, Y) << 2 | 1) << 10 | Blue(X, Y) << 2 | 2;
            },
            Rgb),
        Paletted("Os2Core1Bit", {.HeaderSize = 12, .BitCount = 1}, 1),
        Paletted("Os2Core8Bit", {.HeaderSize = 12, .BitCount = 8}, 37),
        TrueColour("Os2Core24Bit", {.HeaderSize = 12}),
        TrueColour("Os2Core24BitTopDown", {.HeaderSize = 12, .Height = -3}),
        TrueColour("Os2v2Header24Bit", {.HeaderSize = 64}),
        TrueColour("V4Header24Bit", {.HeaderSize = 108}),
        Paletted("V4Header8Bit", {.HeaderSize = 108, .BitCount = 8, .ColoursUsed = 20}, 3),
        Direct(
            "V4Header16BitBitfields",
            {.HeaderSize = 108,
             .BitCount = 16,
             .Compression = BI_BITFIELDS,
             .Masks = {0x7C00, 0x03E0, 0x001F}},
            [](int32_t X, int32_t Y) {
                // The masks give green five bits, not six, so each channel loses its low three
                // bits, and the expected colour is Rgb with those bits cleared.
                return (Red(X, Y) >> 3) << 10 | (Green(X, Y) >> 3) << 5 | Blue(X, Y) >> 3;
            },
            [](int32_t X, int32_t Y) { return Rgb(X, Y) & 0xF8F8F8; }),
        TrueColour("V5Header24BitTopDown", {.HeaderSize = 124, .Height = -3}),
        // The alpha channel is dropped: only the colour decides transparency.
        Direct(
            "V5Header32BitWithAlpha",
            {.HeaderSize = 124,
             .BitCount = 32,
             .Compression = BI_BITFIELDS,
             .Masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
            [](int32_t X, int32_t Y) { return uint32_t(X * 60) << 24 | Rgb(X, Y); }, Rgb),
        Rle("Rle8", false),
        Rle("Rle4", true),
        RleSkipping("Rle8DeltaSkipsPixels", false, {2, 1, 0, 2, 2, 1, 1, 2, 0, 0, 5, 3, 0, 1},
                    {3, 3, 3, 3, 3, /**/ 0, 0, 0, 0, 2, /**/ 1, 1, 0, 0, 0}),
        RleSkipping("Rle8EarlyLineEnds", false, {2, 1, 0, 0, 0, 0, 1, 3, 0, 1},
                    {3, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, /**/ 1, 1, 0, 0, 0}),
        RleSkipping("Rle8EarlyEndOfBitmap", false, {5, 1, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1},
                    {0, 0, 0, 0, 0, /**/ 4, 5, 6, 0, 0, /**/ 1, 1, 1, 1, 1}),
        RleSkipping("Rle8LastLineEndWithoutEndOfBitmap", false, {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 0},
                    {3, 3, 3, 3, 3, /**/ 2, 2, 2, 2, 2, /**/ 1, 1, 1, 1, 1}),
        RleSkipping("Rle4DeltaAndOddAbsoluteRun", true,
                    {0, 2, 1, 1, 0, 3, 0x12, 0x30, 0, 0, 0, 5, 0x45, 0x67, 0x80, 0, 0, 1},
                    {4, 5, 6, 7, 8, /**/ 0, 1, 2, 3, 0, /**/ 0, 0, 0, 0, 0}),
        // Indexes past a short palette come out black.
        Direct(
            "4BitIndexesPastThePalette", {.BitCount = 4, .ColoursUsed = 6, .Palette = Palette(6)},
            [](int32_t X, int32_t Y) { return uint32_t(X + 5 * Y); },
            [](int32_t X, int32_t Y) { return X + 5 * Y < 6 ? PaletteColour(X + 5 * Y) : 0u; }),
    };
}

// Each file comes with the message expected for it. Most are a good file with one field changed or
// its end cut off, so that the cause named is the one that was put in.
std::vector<TBadBmp> BadBmps() {
    const TBytes Good24 = Build(Plain24());
    // The palette ends at 14 + 40 + 64 = 118 and the pixels take 24 bytes, 142 in all. A cut at 14
    // + 40 + 4 * 5 + 2 falls inside the sixth colour.
    const TBmpFields Paletted8{.BitCount = 8,
                               .ColoursUsed = 16,
                               .Palette = Palette(16),
                               .Pixels =
                                   PackRows(8, 5, 3, false, [](int32_t X, int32_t) { return uint32_t(X); })};
    const TBytes Good8 = Build(Paletted8);
    // The three masks lie from byte 54 to 65, and a cut at 60 falls inside the second. The 36
    // pixel bytes are three rows of 12, as five 16-bit pixels are padded from 10 bytes.
    const TBmpFields Bitfields16{.BitCount = 16,
                                 .Compression = BI_BITFIELDS,
                                 .Masks = {0xF800, 0x07E0, 0x001F},
                                 .Pixels = TBytes(36, 0x11)};
    // Fields is a copy, so a change does not reach the next case. Build runs after the change and
    // moves the offsets to suit, but Pixels is not packed again: a file with height 0 still
    // carries its 48 bytes.
    auto With = [](TBmpFields Fields, auto Change) {
        Change(Fields);
        return Build(Fields);
    };
    return {
        {"Empty", {}, "the file is empty"},
        {"Text", {'h', 'e', 'l', 'l', 'o'}, "not a BMP file"},
        {"Png", Png(), "not a BMP file"},
        {"FileHeaderOnly", Cut(Good24, 14), "the file ends inside the BMP header"},
        {"CutInTheInfoHeader", Cut(Good24, 30), "the file ends inside the BMP header"},
        {"CutInThePalette", Cut(Good8, 14 + 40 + 4 * 5 + 2), "the file ends inside the colour table"},
        {"CutInTheCorePalette",
         Cut(With(Paletted8, [](TBmpFields& S) { S.HeaderSize = 12; }), 14 + 12 + 3 * 7),
         "the file ends inside the colour table"},
        {"CutInTheMasks", Cut(Build(Bitfields16), 14 + 40 + 6), "the file ends inside the colour masks"},
        {"ColourMaskOfAllBits", With(Bitfields16, [](TBmpFields& S) { S.Masks[1] = 0xFFFFFFFF; }),
         "a colour mask covers all 32 bits"},
        {"V5AlphaMaskOfAllBits",
         With(Bitfields16,
              [](TBmpFields& S) {
                  // A header this long holds four masks, so the alpha mask can be given. It is the
                  // only one that covers all the bits, and the file is expected to be refused for
                  // it although alpha plays no part in the colours.
                  S.HeaderSize = 124;
                  S.Masks = {0xF800, 0x07E0, 0x001F, 0xFFFFFFFF};
              }),
         "a colour mask covers all 32 bits"},
        {"CutBeforeThePixels", Cut(Good24, 54), "the file ends before its pixel data"},
        {"CutInTheFirstRow", Cut(Good24, 54 + 10), "the file is truncated: 10 of 48 bytes of pixel data"},
        {"CutInTheSecondRow", Cut(Good24, 54 + 20), "the file is truncated: 20 of 48 bytes of pixel data"},
        {"CutInTheLastRowsPadding", Cut(Good24, 54 + 47),
         "the file is truncated: 47 of 48 bytes of pixel data"},
        {"CutInThe8BitPixels", Cut(Good8, Good8.size() - 3),
         "the file is truncated: 21 of 24 bytes of pixel data"},
        // The pixels are read from the end of the headers when the offset points before it.
        {"CutWithPixelOffsetZero", Cut(With(Plain24(), [](TBmpFields& S) { S.PixelOffset = 0; }), 54 + 38),
         "the file is truncated: 38 of 48 bytes of pixel data"},
        {"PixelOffsetPastTheEnd", With(Plain24(), [](TBmpFields& S) { S.PixelOffset = 1000; }),
         "the file ends before its pixel data"},
        {"ZeroWidth", With(Plain24(), [](TBmpFields& S) { S.Width = 0; }),
         "the picture has no pixels (0 × 3)"},
        {"ZeroHeight", With(Plain24(), [](TBmpFields& S) { S.Height = 0; }),
         "the picture has no pixels (5 × 0)"},
        {"NegativeWidth", With(Plain24(), [](TBmpFields& S) { S.Width = -5; }),
         "the picture has no pixels (-5 × 3)"},
        {"CoreNegativeWidth",
         With(Plain24(),
              [](TBmpFields& S) {
                  // Stored in 16 bits as 0xFFFB. The message expects -5, so the short header's
                  // width has to be read as signed.
                  S.HeaderSize = 12;
                  S.Width = -5;
              }),
         "the picture has no pixels (-5 × 3)"},
        {"HugeWidth", With(Plain24(), [](TBmpFields& S) { S.Width = 1'000'000; }),
         "the picture is 1000000 × 3 pixels, more than the 65536 × 4096 accepted"},
        {"HugeHeight", With(Plain24(), [](TBmpFields& S) { S.Height = 5000; }),
         "the picture is 5 × 5000 pixels, more than the 65536 × 4096 accepted"},
        {"MostNegativeHeight", With(Plain24(), [](TBmpFields& S) { S.Height = INT_MIN; }),
         "the picture is 5 × 2147483648 pixels, more than the 65536 × 4096 accepted"},
        {"HugeRleWidth", BlankRleBmp(1 << 20, 1),
         "the picture is 1048576 × 1 pixels, more than the 65536 × 4096 accepted"},
        {"HugeRleArea", BlankRleBmp(8192, 4096),
         "the picture is 8192 × 4096 pixels, more than 16777216 in all"},
        {"BitCount0", With(Plain24(), [](TBmpFields& S) { S.BitCount = 0; }), "unsupported bit depth 0"},
        {"BitCount7", With(Plain24(), [](TBmpFields& S) { S.BitCount = 7; }), "unsupported bit depth 7"},
        {"TwoPlanes", With(Plain24(), [](TBmpFields& S) { S.Planes = 2; }), "2 colour planes, not 1"},
        {"UnknownCompression", With(Plain24(), [](TBmpFields& S) { S.Compression = 9; }),
         "unsupported compression 9 at 24 bits per pixel"},
        {"JpegCompression", With(Plain24(), [](TBmpFields& S) { S.Compression = 4; }),
         "unsupported compression 4 at 24 bits per pixel"},
        {"Rle8At24Bits", With(Plain24(), [](TBmpFields& S) { S.Compression = BI_RLE8; }),
         "unsupported compression 1 at 24 bits per pixel"},
        {"BitfieldsAt8Bits", With(Paletted8, [](TBmpFields& S) { S.Compression = BI_BITFIELDS; }),
         "unsupported compression 3 at 8 bits per pixel"},
        {"HeaderSize52", With(Plain24(), [](TBmpFields& S) { S.HeaderSize = 52; }),
         "unsupported BMP header size 52"},
        {"HeaderSize0", With32(Good24, 14, 0), "unsupported BMP header size 0"},
        {"OversizedPalette", With(Paletted8, [](TBmpFields& S) { S.ColoursUsed = 257; }),
         "the palette holds 257 colours, more than 256 at 8 bits per pixel"},
        {"OversizedPalette1Bit",
         With(Paletted8,
              [](TBmpFields& S) {
                  // One bit allows two colours, so 3 is the first count too many. The 16 entries
                  // really stored do not matter, as the message gives the header's count.
                  S.BitCount = 1;
                  S.ColoursUsed = 3;
              }),
         "the palette holds 3 colours, more than 2 at 1 bit per pixel"},
        {"RleEmpty", Build(Rle8({})), "the file ends before its pixel data"},
        {"RleWithoutEndOfBitmap", Build(Rle8({5, 1, 0, 0, 5, 2})),
         "the RLE data ends without an end-of-bitmap marker"},
        {"RleRunCutShort", Build(Rle8({5, 1, 0, 0, 5})), "the RLE data is cut short" + RleAt(4)},
        {"RleEscapeCutShort", Build(Rle8({5, 1, 0})), "the RLE data is cut short" + RleAt(2)},
        {"RleAbsoluteRunCutShort", Build(Rle8({0, 5, 1, 2, 3})), "the RLE data is cut short" + RleAt(0)},
        {"RleAbsoluteRunWithoutPadding", Build(Rle8({0, 3, 1, 2, 3})),
         "the RLE data is cut short" + RleAt(0)},
        {"RleDeltaCutShort", Build(Rle8({0, 2, 1})), "the RLE data is cut short" + RleAt(0)},
        {"RleRunPastTheRowsEnd", Build(Rle8({6, 1, 0, 1})),
         "an RLE run" + RleAt(0) + " passes the end of its row"},
        {"RleRunPastAnUpperRowsEnd", Build(Rle8({5, 1, 0, 0, 3, 2, 3, 2, 0, 1})),
         "an RLE run" + RleAt(6) + " passes the end of its row"},
        {"RleAbsoluteRunPastTheRowsEnd", Build(Rle8({3, 1, 0, 3, 1, 2, 3, 0, 0, 1})),
         "an RLE run" + RleAt(2) + " passes the end of its row"},
        {"RleDeltaPastTheRightEdge", Build(Rle8({0, 2, 6, 0, 0, 1})),
         "an RLE delta" + RleAt(0) + " moves out of the picture"},
        {"RleDeltaPastTheTopRow", Build(Rle8({0, 2, 0, 3, 0, 1})),
         "an RLE delta" + RleAt(0) + " moves out of the picture"},
        {"RleRowsPastTheLast", Build(Rle8({5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 0, 5, 4, 0, 1})),
         "the RLE data runs past the last row" + RleAt(12)},
        {"Rle4RunPastTheRowsEnd", Build(RleFields(true, 5, 3, {6, 0x12, 0, 1})),
         "an RLE run" + RleAt(0) + " passes the end of its row"},
        {"Rle4AbsoluteRunCutShort", Build(RleFields(true, 5, 3, {0, 5, 0x12, 0x34})),
         "the RLE data is cut short" + RleAt(0)},
    };
}
