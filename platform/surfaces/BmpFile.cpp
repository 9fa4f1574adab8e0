// Loading a surface from a BMP file: read whole, checked against its headers, then decoded by our reader.
#include "Surfaces.h"

#include "BmpCheck.h"  // the check that guards the decoder, and the bounds it keeps
#include "BmpDecode.h" // the decoder of the checked bytes

#include <algorithm> // std::copy of a picture made in memory

namespace {

[[noreturn]] void LoadFailed(const std::string& FileName, const std::string& Cause) {
    throw EDirectDrawSurfaceError("Cannot load \"" + FileName + "\": " + Cause);
}

} // namespace

TFileBytes ReadBmpFile(const std::string& FileName) {
    return ReadRegularFile(FileName, static_cast<size_t>(MaxBmpFileSize));
}

void TDirectDrawSurface::LoadFromFile(const std::string& FileName) {
    LoadFromFile(FileName, ReadBmpFile(FileName));
}

void TDirectDrawSurface::LoadFromFile(const std::string& FileName, const TFileBytes& File) {
    if (File.Problem == TFileProblem::TooLarge)
        LoadFailed(FileName, "the file is too large for a BMP picture");
    if (File.Problem != TFileProblem::None) LoadFailed(FileName, File.Cause);
    LoadFromMemory(FileName, File.Bytes.data(), File.Bytes.size());
}

void TDirectDrawSurface::LoadFromMemory(const std::string& FileName, const unsigned char* Data, size_t Size) {
    TBmpLayout Layout;
    const std::string Problem = BmpProblem(Data, Size, &Layout);
    if (!Problem.empty()) LoadFailed(FileName, Problem);

    // Build the new pixels aside so that a failure leaves this surface as it was. The decoder writes every
    // pixel, and its colours have no alpha byte: only the colour decides transparency.
    if (!FDDraw) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    TDirectDrawSurface Loaded(*FDDraw);
    Loaded.SetSize(Layout.Width, Layout.Height);
    DecodeBmp(Data, Size, Layout, Loaded.Bits());
    *this = std::move(Loaded);
}

void TDirectDrawSurface::LoadFromPixels(const TPixelImage& Picture) {
    LoadCoverage(Picture);
    uint32_t* Out = Bits();
    for (int64_t I = 0, N = int64_t(Width()) * Height(); I < N; ++I) Out[I] &= 0x00FFFFFFu;
}

void TDirectDrawSurface::LoadCoverage(const TPixelImage& Picture) {
    const int64_t Pixels = int64_t(Picture.Width) * Picture.Height;
    if (Picture.Width <= 0 || Picture.Height <= 0 || Pixels != int64_t(Picture.Pixels.size()))
        throw EDirectDrawSurfaceError("Cannot load a picture made in memory: its size does not match its pixels");
    if (Picture.Width > MaxBmpWidth || Picture.Height > MaxBmpHeight || Pixels > MaxBmpPixels)
        throw EDirectDrawSurfaceError("Cannot load a picture made in memory: " + std::to_string(Picture.Width) +
                                      " × " + std::to_string(Picture.Height) + " pixels is more than the " +
                                      std::to_string(MaxBmpPixels) + " a picture may have");
    if (!FDDraw) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    TDirectDrawSurface Loaded(*FDDraw);
    Loaded.SetSize(Picture.Width, Picture.Height);
    uint32_t* Out = Loaded.Bits();
    std::copy(Picture.Pixels.begin(), Picture.Pixels.end(), Out);
    *this = std::move(Loaded);
}
