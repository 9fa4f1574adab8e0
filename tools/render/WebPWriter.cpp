// The animated WebP writer: each sample that changes anything becomes one lossless picture of the box
// around what changed, encoded by libwebp on threads of their own while the show plays on, and put into
// the file in order by libwebpmux.
#include "OutputFile.h" // the file written under a temporary name
#include "Pipeline.h"   // the cores, and the samples in flight whatever their number
#include "Writers.h"    // the writer's interface

#include <webp/encode.h> // WebPConfig, WebPPicture and WebPEncode
#include <webp/mux.h>    // WebPMux, which puts the pictures into the file

#include <algorithm> // std::min and std::max of the box
#include <climits>   // the largest timestamp a file takes
#include <deque>     // the pictures being encoded, oldest first
#include <future>    // a picture's bytes, once its thread has encoded them
#include <memory>    // owns the mux
#include <vector>    // pixels and bytes

namespace {

// The longest a WebP picture may last: its duration is 24 bits of milliseconds. A longer stillness is
// carried on by a picture that changes nothing, as the GIF writer carries on one past its own limit.
constexpr int64_t MaxDuration = (int64_t(1) << 24) - 1;

// A picture of the file: where it goes on the canvas, its pixels (ARGB, Rect's rows one after another),
// whether it is blended over the picture before (its transparent pixels leave that one's show through)
// or replaces it.
struct TPicture {
    TRect Rect;
    std::vector<uint32_t> Pixels;
    bool Blend = false;
};

// A picture encoded: a WebP file of the one picture, or why it could not be.
struct TEncoded {
    std::vector<uint8_t> Bytes;
    WebPEncodingError Error = VP8_ENC_OK;
};

struct TMuxDelete {
    void operator()(WebPMux* Mux) const { WebPMuxDelete(Mux); }
};

int WriteBytes(const uint8_t* Data, size_t Size, const WebPPicture* Picture) {
    auto* Bytes = static_cast<std::vector<uint8_t>*>(Picture->custom_ptr);
    Bytes->insert(Bytes->end(), Data, Data + Size);
    return 1;
}

// Lossless at the encoder's default effort: every picture decodes to exactly the engine's pixels. A
// picture that replaces the one before keeps the colour of its transparent pixels too (exact), as a
// transparent show's frames have them.
TEncoded Encode(const WebPConfig& Lossless, const TPicture& Picture) {
    TEncoded Result;
    WebPConfig Config = Lossless;
    Config.exact = !Picture.Blend;
    WebPPicture View;
    if (!WebPPictureInit(&View)) return {{}, VP8_ENC_ERROR_INVALID_CONFIGURATION};
    View.use_argb = 1;
    View.width = Picture.Rect.Width();
    View.height = Picture.Rect.Height();
    // The picture's own pixels, which the encoder reads without copying (it only reads them).
    View.argb = const_cast<uint32_t*>(Picture.Pixels.data());
    View.argb_stride = View.width;
    View.writer = WriteBytes;
    View.custom_ptr = &Result.Bytes;
    if (!WebPEncode(&Config, &View)) Result.Error = View.error_code;
    WebPPictureFree(&View);
    return Result;
}

class TWebPWriter final : public TFrameWriter {
public:
    TWebPWriter(const std::string& Output, const Timing::TSampleClock& Clock, int32_t Width, int32_t Height)
        : TFrameWriter(Clock, Width, Height), FFile(Output), FName(Output),
          FShown(static_cast<size_t>(Width) * Height), FMux(WebPMuxNew()) {
        if (Clock.End() > INT_MAX)
            throw EOutputError(Output + ": error: the show is too long for a WebP file's timestamps");
        if (!WebPConfigInit(&FConfig)) Fail("libwebp is not the one built with");
        FConfig.lossless = 1;
        if (!WebPValidateConfig(&FConfig)) Fail("the encoder's settings are refused");
        if (!FMux) Fail("out of memory");
        // Forever, as a GIF does; opaque black, the drawing area's own ground.
        const WebPMuxAnimParams Animation{0xFF000000u, 0};
        Check(WebPMuxSetCanvasSize(FMux.get(), Width, Height));
        Check(WebPMuxSetAnimationParams(FMux.get(), &Animation));
    }

    void Finish() override {
        // The last picture lasts until the show's end.
        Reach(Clock().End());
        if (!FEncoding.empty()) FEncoding.back().Duration = Clock().End() - FEncoding.back().Start;
        while (!FEncoding.empty()) PutOldest();
        WebPData Data;
        WebPDataInit(&Data);
        Check(WebPMuxAssemble(FMux.get(), &Data));
        const std::unique_ptr<WebPData, void (*)(WebPData*)> Owned(&Data, WebPDataClear);
        FFile.Write(Data.bytes, Data.size);
        FFile.Commit();
    }

private:
    // A picture on its way into the file: its bytes to come, its start, and its duration once the next
    // one's start is known.
    struct TInFlight {
        std::future<TEncoded> Bytes;
        TRect Rect;
        bool Blend;
        int64_t Start;
        int64_t Duration = -1;
    };

    // Sample K as the box around the pixels that differ from what the file shows so far; a sample like
    // the one before adds nothing, and the picture before lasts on. Only the rectangles written since
    // the last sample can hold a pixel that differs.
    void AddSample(int64_t K, const TDirectDrawSurface& Back, std::span<const TRect> Changed) override {
        const int64_t Start = Clock().SampleStart(K);
        TRect Box{Width(), Height(), 0, 0};
        for (const TRect& R : Changed)
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
                const uint32_t* From = Back.Bits() + static_cast<size_t>(Y) * Width();
                const uint32_t* Shown = FShown.data() + static_cast<size_t>(Y) * Width();
                for (int32_t X = R.Left; X < R.Right; ++X)
                    // The surface's pixels are 0x00RRGGBB; WebP wants their alpha.
                    if (Argb(From[X]) != Shown[X])
                        Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                               std::max(Box.Bottom, Y + 1)};
            }
        // The first picture is the whole canvas, over nothing.
        if (K == 1) Box = {0, 0, Width(), Height()};
        if (Box.Empty()) return;
        Reach(Start);
        // A picture's place on the canvas is counted in pairs of pixels.
        Box.Left &= ~1;
        Box.Top &= ~1;
        Hand(Take(Back, Box, K == 1), Start);
    }

    // Box of Back as a picture over what is shown, which then shows Back. Where every pixel that changes
    // is opaque, the pixels that do not are left transparent, and the picture is blended over the one
    // before: long runs of them cost next to nothing.
    TPicture Take(const TDirectDrawSurface& Back, const TRect& Box, bool First) {
        TPicture Picture{Box, {}, !First};
        Picture.Pixels.reserve(static_cast<size_t>(Box.Width()) * Box.Height());
        for (int32_t Y = Box.Top; Y < Box.Bottom; ++Y) {
            const uint32_t* From = Back.Bits() + static_cast<size_t>(Y) * Width();
            uint32_t* Shown = FShown.data() + static_cast<size_t>(Y) * Width();
            for (int32_t X = Box.Left; X < Box.Right; ++X) {
                const uint32_t Pixel = Argb(From[X]);
                const bool Same = Pixel == Shown[X];
                Picture.Blend &= Same || Pixel >> 24 == 0xFF;
                Picture.Pixels.push_back(Same ? 0u : Pixel);
                Shown[X] = Pixel;
            }
        }
        // A pixel that changes to one that shows through cannot be blended: the picture replaces the box.
        if (!Picture.Blend) {
            size_t I = 0;
            for (int32_t Y = Box.Top; Y < Box.Bottom; ++Y)
                for (int32_t X = Box.Left; X < Box.Right; ++X, ++I)
                    Picture.Pixels[I] = FShown[static_cast<size_t>(Y) * Width() + X];
        }
        return Picture;
    }

    // Carries the picture on show on with pictures that change nothing until it reaches Time within its
    // limit: one pixel, as it shows.
    void Reach(int64_t Time) {
        while (!FEncoding.empty() && Time - FEncoding.back().Start > MaxDuration)
            Hand({{0, 0, 1, 1}, {FShown[0]}, false}, FEncoding.back().Start + MaxDuration);
    }

    // Starts encoding Picture, which shows from Start, on a thread of its own, and puts the oldest
    // pictures into the file while more than the samples in flight are on their way.
    void Hand(TPicture Picture, int64_t Start) {
        if (!FEncoding.empty()) FEncoding.back().Duration = Start - FEncoding.back().Start;
        while (FEncoding.size() >= FramesInFlight) PutOldest();
        const TRect Rect = Picture.Rect;
        const bool Blend = Picture.Blend;
        FEncoding.push_back(
            {std::async(std::launch::async,
                        [Config = FConfig, Picture = std::move(Picture)] { return Encode(Config, Picture); }),
             Rect, Blend, Start});
    }

    void PutOldest() {
        TInFlight& Oldest = FEncoding.front();
        const TEncoded Encoded = Oldest.Bytes.get();
        if (Encoded.Error != VP8_ENC_OK) EncoderFailed(Encoded.Error);
        WebPMuxFrameInfo Frame{};
        Frame.bitstream = {Encoded.Bytes.data(), Encoded.Bytes.size()};
        Frame.x_offset = Oldest.Rect.Left;
        Frame.y_offset = Oldest.Rect.Top;
        Frame.duration = static_cast<int>(Oldest.Duration);
        Frame.id = WEBP_CHUNK_ANMF;
        Frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        Frame.blend_method = Oldest.Blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
        Check(WebPMuxPushFrame(FMux.get(), &Frame, 1));
        FEncoding.pop_front();
    }

    [[noreturn]] void Fail(const std::string& Cause) const {
        throw EOutputError(FName + ": error: cannot encode WebP: " + Cause);
    }
    // Memory, the cause a user can act on, is named as such.
    [[noreturn]] void EncoderFailed(WebPEncodingError Error) const {
        if (Error == VP8_ENC_ERROR_OUT_OF_MEMORY || Error == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY ||
            MemoryShort(static_cast<std::size_t>(Width()) * static_cast<std::size_t>(Height()) * 8))
            Fail("out of memory");
        Fail("WebPEncodingError: " + std::to_string(Error));
    }
    void Check(WebPMuxError Error) const {
        if (Error == WEBP_MUX_OK) return;
        if (Error == WEBP_MUX_MEMORY_ERROR) Fail("out of memory");
        Fail("the picture cannot be put into the file (WebPMuxError " + std::to_string(Error) + ")");
    }

    TOutputFile FFile;
    std::string FName;
    WebPConfig FConfig;
    std::vector<uint32_t> FShown; // what the file shows once the pictures so far are drawn, ARGB
    std::unique_ptr<WebPMux, TMuxDelete> FMux;
    // Last, so that a writer dropped waits for the pictures still being encoded before the rest goes.
    std::deque<TInFlight> FEncoding;
};

} // namespace

std::unique_ptr<TFrameWriter> MakeWebPWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                             int32_t Width, int32_t Height) {
    return std::make_unique<TWebPWriter>(Output, Clock, Width, Height);
}
