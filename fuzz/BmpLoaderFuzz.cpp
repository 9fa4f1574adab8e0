// libFuzzer target: any bytes through the BMP loader's check and decode, the path every Font.bmp takes.
#include "platform/surfaces/BmpCheck.h"  // the layout of an accepted file
#include "platform/surfaces/BmpDecode.h" // the decoder, to check that it writes every pixel of an accepted file
#include "platform/surfaces/Surfaces.h"  // the loader

#include <cstdio>  // the report before a deliberate crash
#include <cstdlib> // std::abort
#include <utility> // std::as_const, a read-only view of the loaded surface
#include <vector>  // the pixels decoded into buffers filled beforehand

namespace {

[[noreturn]] void Fault(const char* What) {
    std::fprintf(stderr, "fault: %s\n", What);
    std::abort();
}

// The decoder's pixels of an accepted file, decoded into a buffer filled with Fill beforehand.
std::vector<uint32_t> DecodeOver(const uint8_t* Data, size_t Size, const TBmpLayout& Layout, uint32_t Fill) {
    std::vector<uint32_t> Pixels(size_t(Layout.Width) * size_t(Layout.Height), Fill);
    DecodeBmp(Data, Size, Layout, Pixels.data());
    return Pixels;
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
        // Every refusal must name its cause: the loader refuses only what the check refuses.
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

    // Decoded into two buffers filled differently beforehand, an accepted file must come out the same: a
    // pixel that differs is one the decoder never wrote.
    if (DecodeOver(Data, Size, Layout, 0) != DecodeOver(Data, Size, Layout, ~0u))
        Fault("the decoder left pixels of an accepted file unwritten");
    return 0;
}
