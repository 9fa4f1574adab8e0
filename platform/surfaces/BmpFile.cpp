// Loading a surface from a BMP file through Qt's image reader, after checking the file ourselves.
#include "Surfaces.h"

#include "BmpCheck.h"  // the check that guards Qt's reader, and the bounds it keeps
#include "BmpDecode.h" // Qt's reader on the checked bytes

#include <algorithm> // std::copy of a picture made in memory

#include <QBuffer>      // lets the reader decode the bytes already checked, not a second read of the file
#include <QImage>       // the decoded picture
#include <QImageReader> // Qt's BMP decoder, forced whatever the content claims

namespace {

[[noreturn]] void LoadFailed(const std::string& FileName, const std::string& Cause) {
    throw EDirectDrawSurfaceError("Cannot load \"" + FileName + "\": " + Cause);
}

} // namespace

TFileBytes ReadBmpFile(const std::string& FileName) {
    return ReadRegularFile(FileName, static_cast<size_t>(MaxBmpFileSize));
}

bool DecodeBmp(const unsigned char* Data, size_t Size, QImage& Into, QString& Error) {
    QByteArray Bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, "bmp");
    Reader.setAutoDetectImageFormat(false);
    if (Reader.read(&Into)) return true;
    Error = Reader.errorString();
    return false;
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

    // Qt decodes run-length data into the 8-bit picture it is handed when that has the right size, and
    // writes only the pixels the data covers: the ones it skips stay palette index 0, not stale memory.
    QImage Decoded;
    if (Layout.RunLength) {
        Decoded = QImage(Layout.Width, Layout.Height, QImage::Format_Indexed8);
        Decoded.fill(0);
    }
    QString Error;
    if (!DecodeBmp(Data, Size, Decoded, Error))
        LoadFailed(FileName, "not a readable BMP picture (" + Error.toStdString() + ")");
    const QImage Picture = Decoded.convertToFormat(QImage::Format_RGB32);
    if (Picture.isNull()) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);

    // Build the new pixels aside so that a failure leaves this surface as it was.
    if (!FDDraw) throw EDirectDrawSurfaceError(SurfaceCannotBeMade);
    TDirectDrawSurface Loaded(*FDDraw);
    Loaded.SetSize(Picture.width(), Picture.height());
    for (int32_t Y = 0; Y < Loaded.Height(); ++Y) {
        const auto* Line = reinterpret_cast<const uint32_t*>(Picture.constScanLine(Y));
        uint32_t* Out = Loaded.Bits() + static_cast<size_t>(Y) * Loaded.Width();
        // The display format has no alpha byte: only the colour decides transparency.
        for (int32_t X = 0; X < Loaded.Width(); ++X) Out[X] = Line[X] & 0x00FFFFFFu;
    }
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
