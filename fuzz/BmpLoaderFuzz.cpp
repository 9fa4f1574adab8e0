// libFuzzer target: any bytes through the BMP loader's check and decode, the path every Font.bmp takes.
#include "platform/surfaces/BmpCheck.h"  // the layout of an accepted file
#include "platform/surfaces/BmpDecode.h" // Qt's BMP reader, to check that it writes every pixel of an accepted file
#include "platform/surfaces/Surfaces.h"  // the loader

#include <QImage> // the pictures Qt decodes into

#include <cstdio>  // the report before a deliberate crash
#include <cstdlib> // std::abort
#include <utility> // std::as_const, a read-only view of the loaded surface

namespace {

[[noreturn]] void Fault(const char* What) {
    std::fprintf(stderr, "fault: %s\n", What);
    std::abort();
}

QImage Decode(const uint8_t* Data, size_t Size, QImage Into = {}) {
    QString Error;
    if (!DecodeBmp(Data, Size, Into, Error)) Fault("Qt cannot read a file the loader accepted");
    return Into;
}

// Qt's picture of Data decoded into one of the given format and size filled with Fill beforehand.
QImage DecodeIntoFilled(const uint8_t* Data, size_t Size, QImage::Format Format, QSize Extent,
                        uint32_t Fill) {
    QImage Filled(Extent, Format);
    Filled.fill(Fill);
    const uchar* Before = Filled.constBits();
    QImage Decoded = Decode(Data, Size, std::move(Filled));
    if (Decoded.constBits() != Before) Fault("Qt did not decode into the picture it was handed");
    return Decoded;
}

// Compares what Qt stored per pixel: the palette index or the 32-bit value. (QImage's own comparison looks
// indexes up in the palette, and an index past the palette's end reads beyond it.)
bool SameStoredPixels(const QImage& A, const QImage& B) {
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X)
            if (A.depth() <= 8 ? A.pixelIndex(X, Y) != B.pixelIndex(X, Y) : A.pixel(X, Y) != B.pixel(X, Y))
                return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TDirectDraw Device;
    TDirectDrawSurface Surface(Device);
    TBmpLayout Layout;
    const bool Accepted = BmpProblem(Data, Size, &Layout).empty();
    try {
        Surface.LoadFromMemory("Font.bmp", Data, Size);
    } catch (const EDirectDrawSurfaceError& Error) {
        // Every refusal must name its cause: Qt may refuse only what the check refuses first.
        if (Accepted) Fault(Error.what());
        return 0;
    }
    if (!Accepted) Fault("a file the check refuses was loaded");
    if (Surface.Width() != Layout.Width || Surface.Height() != Layout.Height)
        Fault("the surface is not the picture's size");
    // Read through the const view: the mutable one counts as a write of the whole surface, each call.
    const uint32_t* Loaded = std::as_const(Surface).Bits();
    for (int64_t I = 0; I < int64_t(Surface.Width()) * Surface.Height(); ++I)
        if (Loaded[I] >> 24) Fault("a loaded pixel has an alpha byte");

    // Decoded into two pictures filled differently beforehand, an accepted file must come out the same: a
    // pixel that differs is one Qt never wrote. Run-length data may skip pixels on purpose; the loader
    // defines those by handing Qt a picture it filled, so Qt must decode into the picture it is handed.
    const QImage Plain = Decode(Data, Size);
    const QImage Low = DecodeIntoFilled(Data, Size, Plain.format(), Plain.size(), 0);
    const QImage High =
        DecodeIntoFilled(Data, Size, Plain.format(), Plain.size(), Plain.depth() == 1 ? 1 : ~0u);
    if (!Layout.RunLength && !SameStoredPixels(Low, High))
        Fault("Qt left pixels of an accepted file unwritten");
    return 0;
}
