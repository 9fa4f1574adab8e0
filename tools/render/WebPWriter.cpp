// The animated WebP writer: lossless frames through libwebp's animation encoder, which stores each frame
// as the rectangle that changed.
#include "OutputFile.h" // the file written under a temporary name
#include "Writers.h"    // the writer's interface

#include <webp/encode.h> // WebPConfig and WebPPicture
#include <webp/mux.h>    // WebPAnimEncoder

#include <climits> // the largest timestamp the encoder takes
#include <cstdlib> // std::atoi of the encoder's error code
#include <memory>  // owns the encoder

namespace {

// The longest a WebP picture may last: its duration is 24 bits of milliseconds. A longer stillness is
// carried on by the same picture again, as the GIF writer carries on one past its own limit.
constexpr int64_t MaxDuration = (int64_t(1) << 24) - 1;

struct TEncoderDelete {
    void operator()(WebPAnimEncoder* Encoder) const { WebPAnimEncoderDelete(Encoder); }
};

// The canvas handed to the encoder, in the encoder's own ARGB.
struct TCanvas {
    TCanvas(int32_t Width, int32_t Height) {
        Ok = WebPPictureInit(&Picture);
        Picture.use_argb = 1;
        Picture.width = Width;
        Picture.height = Height;
        Ok = Ok && WebPPictureAlloc(&Picture);
    }
    ~TCanvas() { WebPPictureFree(&Picture); }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    WebPPicture Picture;
    bool Ok;
};

class TWebPWriter final : public TFrameWriter {
public:
    TWebPWriter(const std::string& Output, const Timing::TSampleClock& Clock, int32_t Width, int32_t Height)
        : TFrameWriter(Clock, Width, Height), FFile(Output), FName(Output), FCanvas(Width, Height) {
        if (Clock.End() > INT_MAX)
            throw EOutputError(Output + ": error: the show is too long for a WebP file's timestamps");
        WebPAnimEncoderOptions Options;
        if (!WebPAnimEncoderOptionsInit(&Options) || !WebPConfigInit(&FConfig))
            Fail("libwebp is not the one built with");
        // Forever, as a GIF does; opaque black, the drawing area's own ground.
        Options.anim_params.loop_count = 0;
        Options.anim_params.bgcolor = 0xFF000000u;
        // Lossless at the encoder's default effort: every frame decodes to exactly the engine's pixels.
        FConfig.lossless = 1;
        if (!WebPValidateConfig(&FConfig)) Fail("the encoder's settings are refused");
        FEncoder.reset(WebPAnimEncoderNew(Width, Height, &Options));
        if (!FEncoder || !FCanvas.Ok) Fail("out of memory");
    }

    void Finish() override {
        // A picture lasts until the next one's timestamp; the last one until the show's end.
        WebPData Data;
        WebPDataInit(&Data);
        Reach(Clock().End());
        if (!WebPAnimEncoderAdd(FEncoder.get(), nullptr, static_cast<int>(Clock().End()), nullptr) ||
            !WebPAnimEncoderAssemble(FEncoder.get(), &Data))
            EncoderFailed();
        const std::unique_ptr<WebPData, void (*)(WebPData*)> Owned(&Data, WebPDataClear);
        FFile.Write(Data.bytes, Data.size);
        FFile.Commit();
    }

private:
    // The picture handed to the encoder is kept from sample to sample: only what changed is copied in.
    // A sample like the one before is not handed over at all: the one before lasts until the next
    // timestamp, as the encoder would have made it after comparing the whole area.
    void AddSample(int64_t K, const TDirectDrawSurface& Back, std::span<const TRect> Changed) override {
        const int64_t Start = Clock().SampleStart(K);
        if (K > 1) Reach(Start);
        bool Differs = false;
        for (const TRect& R : Changed)
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
                const uint32_t* From = Back.Bits() + static_cast<size_t>(Y) * Width();
                uint32_t* To = FCanvas.Picture.argb + static_cast<size_t>(Y) * FCanvas.Picture.argb_stride;
                for (int32_t X = R.Left; X < R.Right; ++X) {
                    // The surface's pixels are 0x00RRGGBB; WebP wants their alpha.
                    const uint32_t Pixel = Argb(From[X]);
                    Differs |= To[X] != Pixel;
                    To[X] = Pixel;
                }
            }
        if (K > 1 && !Differs) return;
        Hand(Start);
    }

    // Hands the canvas to the encoder again until the picture on show reaches Time within its limit.
    void Reach(int64_t Time) {
        while (Time - FHanded > MaxDuration) Hand(FHanded + MaxDuration);
    }
    void Hand(int64_t Start) {
        if (!WebPAnimEncoderAdd(FEncoder.get(), &FCanvas.Picture, static_cast<int>(Start), &FConfig))
            EncoderFailed();
        FHanded = Start;
    }

    [[noreturn]] void Fail(const std::string& Cause) const {
        throw EOutputError(FName + ": error: cannot encode WebP: " + Cause);
    }
    // The animation encoder tells a picture's failure as "... WebPEncodingError: N.", N a
    // WebPEncodingError: memory, the cause a user can act on, is named as such.
    [[noreturn]] void EncoderFailed() const {
        const std::string Error = WebPAnimEncoderGetError(FEncoder.get());
        const std::size_t Code = Error.rfind("WebPEncodingError: ");
        const int Number = Code == std::string::npos ? -1 : std::atoi(Error.c_str() + Code + 19);
        if (Number == VP8_ENC_ERROR_OUT_OF_MEMORY || Number == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY ||
            MemoryShort(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()) * 8))
            Fail("out of memory");
        Fail(Error);
    }

    TOutputFile FFile;
    std::string FName;
    WebPConfig FConfig;
    TCanvas FCanvas;
    std::unique_ptr<WebPAnimEncoder, TEncoderDelete> FEncoder;
    int64_t FHanded = 0; // the start of the last picture handed to the encoder
};

} // namespace

std::unique_ptr<TFrameWriter> MakeWebPWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                             int32_t Width, int32_t Height) {
    return std::make_unique<TWebPWriter>(Output, Clock, Width, Height);
}
