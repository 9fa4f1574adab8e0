/*
 * Decodes an export one picture per Next call into the shared Pixels canvas and moves Start and
 * End on to the time that picture shows. Constructors open the file and check its canvas size, or
 * for PNG only note the folder, leaving those checks to each frame. Expectations record a failure
 * without stopping, so each Next guards itself against a file that did not open. Pixels holds only
 * the latest picture, so callers compare it before calling Next again.
 */
#include "ExportDecoders.h"

#include <gtest/gtest.h> // what the files must hold is checked as they are read

#include <webp/demux.h> // WebPAnimDecoder

#include <QFile>  // reads the WebP file
#include <QImage> // reads the PNG frames

#include <algorithm> // clears a disposed GIF picture
#include <cstdio>    // the frames' names
#include <utility>   // moves the folder's name

namespace fs = std::filesystem;

TWebP::TWebP(const fs::path& Path) {
    QFile File(QString::fromStdString(Path.string()));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << "cannot read " << Path;
    FBytes = File.readAll();
    WebPAnimDecoderOptions Options;
    EXPECT_TRUE(WebPAnimDecoderOptionsInit(&Options));
    Options.color_mode = MODE_RGBA; // unpremultiplied
    // Data only points into FBytes, which the decoder reads until it is deleted, so FBytes must
    // stay unchanged and outlive FDecoder.
    const WebPData Data{reinterpret_cast<const uint8_t*>(FBytes.constData()), size_t(FBytes.size())};
    FDecoder.reset(WebPAnimDecoderNew(&Data, &Options));
    EXPECT_TRUE(FDecoder) << Path << " is no animated WebP";
    WebPAnimInfo Info{};
    if (FDecoder) WebPAnimDecoderGetInfo(FDecoder.get(), &Info);
    EXPECT_EQ(Info.canvas_width, uint32_t(CanvasWidth));
    EXPECT_EQ(Info.canvas_height, uint32_t(CanvasHeight));
    EXPECT_EQ(Info.loop_count, 0u) << "it plays forever";
}

bool TWebP::Next() {
    uint8_t* Rgba = nullptr;
    int Timestamp = 0; // where the picture ends
    if (!FDecoder || !WebPAnimDecoderHasMoreFrames(FDecoder.get()) ||
        !WebPAnimDecoderGetNext(FDecoder.get(), &Rgba, &Timestamp))
        return false;
    // Touched only after a successful decode, so the last picture's times survive the end.
    // Timestamps 17 and 33 give 0 to 17, then 17 to 33.
    Start = End;
    End = Timestamp;
    for (size_t I = 0; I < Pixels.size(); ++I) {
        const uint8_t* P = Rgba + 4 * I;
        // Bytes 10 20 30 FF become 0xFF102030.
        Pixels[I] = uint32_t(P[3]) << 24 | uint32_t(P[0]) << 16 | uint32_t(P[1]) << 8 | P[2];
    }
    return true;
}

void TWebP::TDelete::operator()(WebPAnimDecoder* Decoder) const { WebPAnimDecoderDelete(Decoder); }

TGif::TGif(const fs::path& Path, TWritten Written)
    : FDisposal(Written == TWritten::Opaque ? DISPOSE_DO_NOT : DISPOSE_BACKGROUND) {
    int Error = 0;
    FGif.reset(DGifOpenFileName(Path.c_str(), &Error));
    EXPECT_TRUE(FGif) << GifErrorString(Error);
    if (!FGif) return;
    EXPECT_EQ(DGifSlurp(FGif.get()), GIF_OK) << GifErrorString(FGif->Error);
    EXPECT_EQ(FGif->SWidth, CanvasWidth);
    EXPECT_EQ(FGif->SHeight, CanvasHeight);
}

bool TGif::Next() {
    if (!FGif || FNext >= FGif->ImageCount) return false;
    // The previous picture's disposal waits until now, so that the caller could still see that
    // picture.
    if (FClear.Right > FClear.Left)
        for (int Y = FClear.Top; Y < FClear.Bottom; ++Y)
            std::fill_n(Pixels.begin() + ptrdiff_t(Y) * CanvasWidth + FClear.Left, FClear.Width(), 0u);
    const SavedImage& Image = FGif->SavedImages[FNext];
    GraphicsControlBlock Control{};
    EXPECT_EQ(DGifSavedExtensionToGCB(FGif.get(), FNext++, &Control), GIF_OK) << "picture without delay";
    EXPECT_GE(Control.DelayTime, 2) << "browsers play a shorter delay as 10 hundredths";
    EXPECT_EQ(Control.DisposalMode, FDisposal);
    const GifImageDesc& D = Image.ImageDesc;
    const ColorMapObject* Map = D.ColorMap ? D.ColorMap : FGif->SColorMap;
    EXPECT_TRUE(Map) << "picture without colours";
    if (!Map) return false;
    for (int Y = 0; Y < D.Height; ++Y)
        for (int X = 0; X < D.Width; ++X) {
            const int Index = Image.RasterBits[size_t(Y) * D.Width + X];
            // A transparent index keeps what the canvas already shows. With no transparent colour
            // the field is -1, which no index equals.
            if (Index == Control.TransparentColor) continue;
            const GifColorType& C = Map->Colors[Index];
            Pixels[size_t(D.Top + Y) * CanvasWidth + D.Left + X] =
                0xFF000000u | uint32_t(C.Red) << 16 | uint32_t(C.Green) << 8 | C.Blue;
        }
    // Right and bottom are exclusive. The empty rectangle makes the next call skip clearing.
    FClear = Control.DisposalMode == DISPOSE_BACKGROUND
                 ? TRect{D.Left, D.Top, D.Left + D.Width, D.Top + D.Height}
                 : TRect{};
    Start = End;
    End += Control.DelayTime;
    return true;
}

TPngFolder::TPngFolder(fs::path Folder, TWritten Written)
    : FFolder(std::move(Folder)), FAlpha(Written == TWritten::Transparent) {}

bool TPngFolder::Next() {
    char Name[32];
    std::snprintf(Name, sizeof Name, "frame_%05d.png", FNext++);
    // The first missing number ends the animation.
    if (!fs::exists(FFolder / Name)) return false;
    const QImage Read(QString::fromStdString((FFolder / Name).string()));
    EXPECT_EQ(Read.hasAlphaChannel(), FAlpha) << Name << (FAlpha ? " has no" : " has an") << " alpha channel";
    EXPECT_EQ(Read.size(), QSize(CanvasWidth, CanvasHeight)) << Name;
    // Converting gives even an opaque frame alpha 255, so the alpha channel is checked on Read
    // beforehand.
    const QImage Image = Read.convertToFormat(QImage::Format_ARGB32);
    // Both bounds matter: a frame of the wrong size must not write outside Pixels.
    for (int Y = 0; Y < Image.height() && Y < CanvasHeight; ++Y)
        for (int X = 0; X < Image.width() && X < CanvasWidth; ++X)
            Pixels[size_t(Y) * CanvasWidth + X] = Image.pixel(X, Y);
    Start = End++;
    return true;
}
