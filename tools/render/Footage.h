// The video a show is laid over (--over): its size, rate and length, and its pictures one by one,
// decoded and converted to the output's format and size as the writer asks for them.
#pragma once

#include "Media.h" // FFmpeg's objects

#include <cstdint> // picture counts
#include <memory>  // the converter
#include <string>  // the file's name

struct SwsContext;

class TFootage {
public:
    // Opens File's video stream. Throws Media::EInputError: not a sound or video file, no video stream.
    explicit TFootage(const std::string& File);
    ~TFootage();
    TFootage(const TFootage&) = delete;
    TFootage& operator=(const TFootage&) = delete;

    const std::string& Name() const { return FName; }
    int32_t Width() const { return FIn.Decoder->width; }
    int32_t Height() const { return FIn.Decoder->height; }
    // Its pictures a second, and how many it has (as its file tells; at least 1).
    AVRational Rate() const { return FRate; }
    int64_t Pictures() const { return FPictures; }
    // Whether its Y'CbCr is BT.709's (its tag, or without one a picture 720 rows high or more, as players
    // take it), else BT.601's.
    bool Bt709() const;
    // Whether the file has a sound stream too.
    bool HasSound() const { return FHasSound; }

    // The next picture, converted into Into (its format and size, buffers allocated); once the video has
    // no more, the last one again. Throws Media::EInputError for a file that cannot be decoded.
    void Next(AVFrame* Into);

private:
    bool Decode();
    [[noreturn]] void Fail(const std::string& Cause) const;

    std::string FName;
    Media::TOpenStream FIn;
    AVRational FRate{0, 1};
    int64_t FPictures = 1;
    bool FHasSound = false;
    bool FEnded = false;
    bool FHaveOne = false;
    Media::TPacket FPacket;
    Media::TFrame FDecoded;
    std::unique_ptr<SwsContext, void (*)(SwsContext*)> FScale;
};
