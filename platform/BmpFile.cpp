// Loading a surface from a BMP file through Qt's image reader, after checking the file ourselves.
#include "Surfaces.h"

#include "BmpCheck.h" // the header check that guards Qt's reader

#include <QBuffer>      // lets the reader decode the bytes already checked, not a second read of the file
#include <QFile>        // reads the file whole
#include <QFileInfo>    // tells a missing file from a directory
#include <QImage>       // the decoded picture
#include <QImageReader> // Qt's BMP decoder, forced whatever the content claims

namespace {

[[noreturn]] void LoadFailed(const std::string& FileName, const std::string& Cause) {
    throw EDirectDrawSurfaceError("Cannot load \"" + FileName + "\": " + Cause);
}

QByteArray ReadWholeFile(const std::string& FileName) {
    const QString Path = QString::fromStdString(FileName);
    const QFileInfo Info(Path);
    if (!Info.exists()) LoadFailed(FileName, "no such file");
    if (Info.isDir()) LoadFailed(FileName, "it is a directory");
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) LoadFailed(FileName, File.errorString().toStdString());
    // A file larger than the largest picture we accept, with its headers, cannot be a glyph strip.
    constexpr qint64 MaxFileSize = qint64(MaxBmpWidth) * MaxBmpHeight * 4 + 65536;
    if (File.size() > MaxFileSize) LoadFailed(FileName, "the file is too large for a BMP picture");
    return File.readAll();
}

} // namespace

void TDirectDrawSurface::LoadFromFile(const std::string& FileName) {
    QByteArray Data = ReadWholeFile(FileName);
    const std::string Problem = BmpProblem(reinterpret_cast<const unsigned char*>(Data.constData()),
                                           static_cast<size_t>(Data.size()));
    if (!Problem.empty()) LoadFailed(FileName, Problem);

    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, "bmp");
    Reader.setAutoDetectImageFormat(false);
    const QImage Picture = Reader.read().convertToFormat(QImage::Format_RGB32);
    if (Picture.isNull()) LoadFailed(FileName, "not a readable BMP picture (" + Reader.errorString().toStdString() + ")");

    // Build the new pixels aside so that a failure leaves this surface as it was.
    if (!FDDraw) throw EDirectDrawSurfaceError("Surface cannot be made");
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
