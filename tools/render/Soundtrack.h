// A video's sound: the sound of a file (--audio, or the footage's own) muxed beside the pictures, copied
// when the container takes its codec, else encoded, and cut or padded with silence to the pictures'
// length.
#pragma once

#include "Media.h" // FFmpeg's objects

#include <cstdint> // sample counts
#include <memory>  // the resampler and the sample queue
#include <string>  // file names

struct SwrContext;
struct AVAudioFifo;

class TSoundtrack {
public:
    // Opens the best sound stream of File. Throws Media::EInputError: not a sound or video file, no sound.
    explicit TSoundtrack(const std::string& File);
    ~TSoundtrack();
    TSoundtrack(const TSoundtrack&) = delete;
    TSoundtrack& operator=(const TSoundtrack&) = delete;

    // Adds the sound's stream to Output (named OutputName in messages) before its header is written, to
    // last Length seconds from the pictures' start: copied when the container takes the codec and the
    // sound lasts at least that long, else encoded by Encoder ("aac", "libopus"). Throws EOutputError.
    void AddTo(AVFormatContext* Output, const std::string& OutputName, double Length, const char* Encoder);
    // Writes the sound up to Time seconds (and a little beyond), so that the muxer interleaves it with the
    // pictures written so far and holds little of either.
    void WriteUntil(double Time);
    // Writes the rest, to the length exactly: cut, or padded with silence.
    void Finish();
    // Whether the sound is copied as it is (else it is encoded).
    bool Copied() const { return FCopy; }

private:
    void CopyUntil(double Time);
    void EncodeUntil(int64_t Samples);
    bool Decode();
    void Encode(AVFrame* Frame);
    void Write(AVPacket* Packet);
    [[noreturn]] void FailInput(const std::string& Cause) const;
    void Check(int Result, const std::string& What) const;

    std::string FName, FOutName;
    Media::TOpenStream FIn;
    AVFormatContext* FOut = nullptr; // not owned
    AVStream* FStream = nullptr;     // owned by FOut
    bool FCopy = false;
    bool FInputEnded = false;
    double FLength = 0;
    int64_t FStart = 0; // the input's first time, in its stream's base
    Media::TPacket FPacket;
    Media::TFrame FDecoded, FFrame;
    // Encoding only.
    Media::TCodec FEncoder;
    std::unique_ptr<SwrContext, void (*)(SwrContext*)> FResample;
    std::unique_ptr<AVAudioFifo, void (*)(AVAudioFifo*)> FQueue;
    int64_t FTotal = 0; // the samples the output has
    int64_t FSent = 0;  // handed to the encoder so far
    bool FCopyDone = false;
    bool FCopyStarted = false;
    bool FShiftPriming = false; // the container takes the priming off by its codec delay
};
