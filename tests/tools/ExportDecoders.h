// kelvra-render's animations read back by each format's own decoder, for the tests that compare them with
// the engine's frames: libwebp's animation decoder, giflib and Qt's PNG reader.
#pragma once

#include "platform/surfaces/Surfaces.h" // the rectangle a GIF picture is cleared from
#include "scene/Scene.h"                // the canvas of a scene that names none

#include <gif_lib.h> // giflib's reader

#include <QByteArray> // the WebP file's bytes

#include <cstdint>    // pixels and times
#include <filesystem> // the files and the folder read
#include <memory>     // owns the decoders
#include <vector>     // pixels

struct WebPAnimDecoder;

// The canvas the files are read at: that of a scene that names none.
constexpr int32_t CanvasWidth = DefaultCanvasWidth, CanvasHeight = DefaultCanvasHeight;

// How the file was written: over the scene's background, or with what the show leaves undrawn transparent
// (--transparent, or background = "transparent"). It decides what the file must hold besides its pictures.
enum class TWritten { Opaque, Transparent };

// A decoded animation, one picture at a time: the whole canvas as 0xAARRGGBB with straight alpha, and
// when the picture shows.
class TAnimation {
public:
    virtual ~TAnimation() = default;
    // The next picture, or false after the last.
    virtual bool Next() = 0;
    std::vector<uint32_t> Pixels = std::vector<uint32_t>(size_t(CanvasWidth) * CanvasHeight);
    int64_t Start = 0, End = 0; // in the file's units; each picture starts where the one before ended
};

// An animated WebP, in milliseconds; it must loop forever.
class TWebP final : public TAnimation {
public:
    explicit TWebP(const std::filesystem::path& Path);
    bool Next() override;

private:
    struct TDelete {
        void operator()(WebPAnimDecoder* Decoder) const;
    };
    QByteArray FBytes;
    std::unique_ptr<WebPAnimDecoder, TDelete> FDecoder;
};

// A GIF, in hundredths: giflib reads the file whole, and each picture is laid over the canvas as a
// browser does, one disposed of to the background cleared to transparent before the next. An opaque
// file's pictures are each laid over the one before; a transparent file's are each disposed of.
class TGif final : public TAnimation {
public:
    TGif(const std::filesystem::path& Path, TWritten Written);
    bool Next() override;

private:
    struct TClose {
        void operator()(GifFileType* Gif) const { DGifCloseFile(Gif, nullptr); }
    };
    std::unique_ptr<GifFileType, TClose> FGif;
    int FDisposal; // what every picture is disposed of as
    int FNext = 0;
    TRect FClear{}; // what the picture before is disposed of to transparent
};

// The numbered PNG frames of a folder, one unit each; a transparent show's have an alpha channel, an
// opaque one's none.
class TPngFolder final : public TAnimation {
public:
    TPngFolder(std::filesystem::path Folder, TWritten Written);
    bool Next() override;

private:
    std::filesystem::path FFolder;
    bool FAlpha;
    int FNext = 1;
};
