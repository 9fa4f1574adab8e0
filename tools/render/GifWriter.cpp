// The GIF writer: at most 50 pictures a second (see Timing::GifMaxFps), each stored as the rectangle that
// changed since the picture before, with a palette of its own from libimagequant. Pixels of that
// rectangle that did not change are transparent, so the picture below shows through: on the built-in
// show that halves the file against opaque rectangles (2.2 MB against 5.0 MB), and choosing the smaller
// of the two for each picture saved 0.4 % more at four times the time, so every picture takes it.
// A transparent GIF cannot make a shown pixel transparent again but by clearing a picture's rectangle
// once it has been shown: there each picture holds every pixel that shows anything, over the background
// colour, and the rest transparent, and is cleared before the next.
#include "OutputFile.h" // the file written under a temporary name
#include "Writers.h"    // the writer's interface

#include <gif_lib.h>       // giflib's encoder
#include <libimagequant.h> // the palettes

#ifdef KELVRA_HAVE_OPENMP
#include <omp.h> // libimagequant's threads
#endif

#include <algorithm> // std::min and std::max of the changed box
#include <cstdlib>   // malloc and free, the allocator libimagequant is given
#include <memory>    // owns giflib's and libimagequant's objects
#include <new>       // std::bad_alloc when libimagequant has no memory
#include <optional>  // the picture held back until its delay is known
#include <vector>    // pixels, indices, colours

namespace {

// A GIF delay is 16 bits of hundredths: a longer stillness is carried on by a blank picture.
constexpr int64_t MaxDelay = 65535;

// One picture: a rectangle of palette indices, its colours and how long it shows.
struct TPicture {
    TRect Rect;
    std::vector<GifByteType> Indices; // Rect.Width() × Rect.Height(), row after row
    std::vector<GifColorType> Colours;
    int Transparent = NO_TRANSPARENT_COLOR;
    int64_t Delay = 0;
};

// One transparent pixel: a picture that changes nothing.
TPicture Blank() { return {{0, 0, 1, 1}, {0}, {{0, 0, 0}, {0, 0, 0}}, 0, 0}; }

template <class T, void (*Free)(T*)> struct TFree {
    void operator()(T* Object) const { Free(Object); }
};
using TLiqAttr = std::unique_ptr<liq_attr, TFree<liq_attr, liq_attr_destroy>>;
using TLiqImage = std::unique_ptr<liq_image, TFree<liq_image, liq_image_destroy>>;
using TLiqResult = std::unique_ptr<liq_result, TFree<liq_result, liq_result_destroy>>;
using TColourMap = std::unique_ptr<ColorMapObject, TFree<ColorMapObject, GifFreeMapObject>>;

// libimagequant's palette of at most 256 colours for a picture's pixels, without dithering: a letter's
// colours stay put from picture to picture instead of shimmering, and the runs of equal indices that LZW
// packs stay long. A picture of 256 colours or fewer, its transparent one counted, keeps them exactly: all
// but 7 of the built-in show's 2,264 pictures.
class TQuantiser {
public:
    // The C library's allocator in place of libimagequant's own, which crashes freeing the null pointer of
    // an allocation that failed (2.17, when a 4096 × 4096 picture's contrast maps cannot be had); with
    // free() a failed allocation is what libimagequant reports as LIQ_OUT_OF_MEMORY, or does without.
    // glibc's malloc gives the 16-byte alignment libimagequant asks of an allocator.
    TQuantiser() : FAttr(liq_attr_create_with_allocator(std::malloc, std::free)) {
        if (!FAttr) throw std::bad_alloc();
#ifdef KELVRA_HAVE_OPENMP
        // A picture is mostly one letter's box: starting and waking threads costs more than it saves.
        omp_set_num_threads(1);
#endif
    }

    // Rgba holds the picture's pixels, those with alpha 0 unchanged: they become its transparent colour.
    void Quantise(const std::vector<liq_color>& Rgba, bool HasUnchanged, TPicture& Picture) const {
        const int Width = Picture.Rect.Width(), Height = Picture.Rect.Height();
        const TLiqImage Image(liq_image_create_rgba(FAttr.get(), Rgba.data(), Width, Height, 0));
        if (!Image) throw std::bad_alloc();
        // The unchanged pixels keep an entry of their own, whatever the others need.
        if (HasUnchanged) liq_image_add_fixed_color(Image.get(), {0, 0, 0, 0});
        liq_result* Made = nullptr;
        if (liq_image_quantize(Image.get(), FAttr.get(), &Made) != LIQ_OK) throw std::bad_alloc();
        const TLiqResult Result(Made);
        liq_set_dithering_level(Result.get(), 0);
        Picture.Indices.resize(static_cast<size_t>(Width) * Height);
        if (liq_write_remapped_image(Result.get(), Image.get(), Picture.Indices.data(),
                                     Picture.Indices.size()) != LIQ_OK)
            throw std::bad_alloc();
        const liq_palette* Palette = liq_get_palette(Result.get());
        Picture.Colours.clear();
        for (unsigned I = 0; I < Palette->count; ++I) {
            const liq_color& C = Palette->entries[I];
            if (C.a == 0) Picture.Transparent = static_cast<int>(I);
            Picture.Colours.push_back({C.r, C.g, C.b});
        }
        // A GIF colour table has a power of two entries, two at least.
        size_t Size = 2;
        while (Size < Picture.Colours.size()) Size *= 2;
        Picture.Colours.resize(Size, {0, 0, 0});
    }

private:
    TLiqAttr FAttr;
};

class TGifWriter final : public TFrameWriter {
public:
    TGifWriter(const std::string& Output, const Timing::TSampleClock& Clock, int32_t Width, int32_t Height,
               bool Transparent, uint32_t Background)
        : TFrameWriter(Clock, Width, Height), FFile(Output), FName(Output), FTransparent(Transparent),
          FBackground(Background),
          // No surface pixel has a top byte: the first picture differs everywhere.
          FShown(static_cast<size_t>(Width) * Height, 0xFFFFFFFFu) {
        int Error = 0;
        FGif.reset(EGifOpen(this, &TGifWriter::Output, &Error));
        if (!FGif) Fail(Error);
        EGifSetGifVersion(FGif.get(), true);
        Check(EGifPutScreenDesc(FGif.get(), Width, Height, 8, 0, nullptr));
        PutLooping();
    }

    void Finish() override {
        if (FHeld) Put(*FHeld);
        int Error = 0;
        if (EGifCloseFile(FGif.release(), &Error) != GIF_OK) Fail(Error);
        FFile.Commit();
    }

private:
    struct TClose {
        void operator()(GifFileType* Gif) const { EGifCloseFile(Gif, nullptr); }
    };

    // giflib's sink: the temporary file. An error is kept for the message and told to giflib.
    static int Output(GifFileType* Gif, const GifByteType* Bytes, int Size) {
        auto* Writer = static_cast<TGifWriter*>(Gif->UserData);
        try {
            Writer->FFile.Write(Bytes, static_cast<size_t>(Size));
        } catch (const EOutputError& Error) {
            Writer->FWriteError = Error.what();
            return 0;
        }
        return Size;
    }

    // giflib's error Error, memory named as the cause a user can act on.
    [[noreturn]] void Fail(int Error) const {
        const std::string Cause = Error == E_GIF_ERR_NOT_ENOUGH_MEM ? "out of memory" : GifErrorString(Error);
        if (!FWriteError.empty()) throw EOutputError(FWriteError);
        throw EOutputError(FName + ": error: cannot encode GIF: " + Cause);
    }
    void Check(int Result) const {
        if (Result != GIF_OK) Fail(FGif->Error);
    }

    // The application extension that browsers read as "play forever".
    void PutLooping() {
        static const GifByteType Netscape[] = "NETSCAPE2.0";
        static const GifByteType Forever[] = {1, 0, 0};
        Check(EGifPutExtensionLeader(FGif.get(), APPLICATION_EXT_FUNC_CODE));
        Check(EGifPutExtensionBlock(FGif.get(), 11, Netscape));
        Check(EGifPutExtensionBlock(FGif.get(), sizeof Forever, Forever));
        Check(EGifPutExtensionTrailer(FGif.get()));
    }

    // The picture of sample K, or more time for the last one if nothing changed.
    void AddSample(int64_t K, const TDirectDrawSurface& Back, std::span<const TRect> Changed) override {
        const int64_t Delay = Clock().Delay(K);
        const TRect Box = ChangedBox(Back, Changed);
        if (Box.Empty()) return Lengthen(Delay);
        TPicture Picture = FTransparent ? TakeWhole(Back, Changed) : Take(Back, Box);
        Picture.Delay = Delay;
        if (FHeld) Put(*FHeld);
        FHeld = std::move(Picture);
    }

    void Lengthen(int64_t Delay) {
        while (FHeld->Delay + Delay > MaxDelay) {
            Delay -= MaxDelay - FHeld->Delay;
            FHeld->Delay = MaxDelay;
            Put(*FHeld);
            // A transparent GIF's picture is cleared once shown: it is shown again.
            if (FTransparent)
                FHeld->Delay = 0;
            else
                FHeld = Blank();
        }
        FHeld->Delay += Delay;
    }

    // The smallest rectangle holding every pixel of Back that is not as the GIF shows it now. Only the
    // rectangles written since the last sample can hold one.
    TRect ChangedBox(const TDirectDrawSurface& Back, std::span<const TRect> Changed) const {
        TRect Box{Width(), Height(), 0, 0};
        for (const TRect& R : Changed)
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
                const uint32_t* Now = Back.Bits() + static_cast<size_t>(Y) * Width();
                const uint32_t* Shown = FShown.data() + static_cast<size_t>(Y) * Width();
                for (int32_t X = R.Left; X < R.Right; ++X)
                    if (Now[X] != Shown[X]) {
                        Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                               std::max(Box.Bottom, Y + 1)};
                    }
            }
        return Box;
    }

    // Box of Back as a picture over what is shown, which then shows Back.
    TPicture Take(const TDirectDrawSurface& Back, const TRect& Box) {
        TPicture Picture;
        Picture.Rect = Box;
        std::vector<liq_color> Rgba;
        Rgba.reserve(static_cast<size_t>(Box.Width()) * Box.Height());
        bool HasUnchanged = false;
        for (int32_t Y = Box.Top; Y < Box.Bottom; ++Y) {
            const uint32_t* Now = Back.Bits() + static_cast<size_t>(Y) * Width();
            uint32_t* Shown = FShown.data() + static_cast<size_t>(Y) * Width();
            for (int32_t X = Box.Left; X < Box.Right; ++X) {
                const uint32_t P = Now[X];
                if (P == Shown[X]) {
                    HasUnchanged = true;
                    Rgba.push_back({0, 0, 0, 0});
                    continue;
                }
                Rgba.push_back({static_cast<unsigned char>(P >> 16), static_cast<unsigned char>(P >> 8),
                                static_cast<unsigned char>(P), 255});
                Shown[X] = P;
            }
        }
        FQuantiser.Quantise(Rgba, HasUnchanged, Picture);
        return Picture;
    }

    // What a transparent GIF shows of Back's pixel: nothing (0xFF000000), or the pixel over the background.
    uint32_t Shows(uint32_t Pixel) const {
        return Pixel >> 24 == 0xFF ? 0xFF000000u : Over(Pixel, FBackground);
    }

    // The picture of a transparent GIF: the box of every pixel that shows anything, whole.
    TPicture TakeWhole(const TDirectDrawSurface& Back, std::span<const TRect> Changed) {
        for (const TRect& R : Changed)
            for (int32_t Y = R.Top; Y < R.Bottom; ++Y) {
                const uint32_t* Now = Back.Bits() + static_cast<size_t>(Y) * Width();
                uint32_t* Shown = FShown.data() + static_cast<size_t>(Y) * Width();
                for (int32_t X = R.Left; X < R.Right; ++X) Shown[X] = Now[X];
            }
        TRect Box{Width(), Height(), 0, 0};
        for (int32_t Y = 0; Y < Height(); ++Y) {
            const uint32_t* Row = FShown.data() + static_cast<size_t>(Y) * Width();
            for (int32_t X = 0; X < Width(); ++X)
                if (Row[X] >> 24 != 0xFF)
                    Box = {std::min(Box.Left, X), std::min(Box.Top, Y), std::max(Box.Right, X + 1),
                           std::max(Box.Bottom, Y + 1)};
        }
        if (Box.Empty()) return Blank();
        TPicture Picture;
        Picture.Rect = Box;
        std::vector<liq_color> Rgba;
        Rgba.reserve(static_cast<size_t>(Box.Width()) * Box.Height());
        bool HasClear = false;
        for (int32_t Y = Box.Top; Y < Box.Bottom; ++Y)
            for (int32_t X = Box.Left; X < Box.Right; ++X) {
                const uint32_t P = Shows(FShown[static_cast<size_t>(Y) * Width() + X]);
                HasClear |= P == 0xFF000000u;
                Rgba.push_back(P == 0xFF000000u ? liq_color{0, 0, 0, 0}
                                                : liq_color{static_cast<unsigned char>(P >> 16),
                                                            static_cast<unsigned char>(P >> 8),
                                                            static_cast<unsigned char>(P), 255});
            }
        FQuantiser.Quantise(Rgba, HasClear, Picture);
        // libimagequant maps some pixels that show nothing to a colour when the picture needs more than
        // the palette holds: they keep the transparent entry.
        for (size_t I = 0; I < Rgba.size(); ++I)
            if (Rgba[I].a == 0) Picture.Indices[I] = static_cast<GifByteType>(Picture.Transparent);
        return Picture;
    }

    void Put(TPicture& Picture) {
        GraphicsControlBlock Control{};
        // Each picture stays under the next, which only draws where things changed; a transparent GIF's
        // is cleared to transparent, and the next draws all there is.
        Control.DisposalMode = FTransparent ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        Control.UserInputFlag = false;
        Control.DelayTime = static_cast<int>(Picture.Delay);
        Control.TransparentColor = Picture.Transparent;
        GifByteType Extension[4];
        const size_t Length = EGifGCBToExtension(&Control, Extension);
        Check(EGifPutExtension(FGif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(Length), Extension));
        const TColourMap Map(
            GifMakeMapObject(static_cast<int>(Picture.Colours.size()), Picture.Colours.data()));
        if (!Map) throw std::bad_alloc();
        const TRect& R = Picture.Rect;
        Check(EGifPutImageDesc(FGif.get(), R.Left, R.Top, R.Width(), R.Height(), false, Map.get()));
        for (int32_t Y = 0; Y < R.Height(); ++Y)
            Check(EGifPutLine(FGif.get(), Picture.Indices.data() + static_cast<size_t>(Y) * R.Width(),
                              R.Width()));
    }

    TOutputFile FFile;
    std::string FName;
    bool FTransparent;
    uint32_t FBackground;          // what a transparent GIF's shown pixels are put over
    std::string FWriteError;       // what the sink could not write, once it could not
    std::vector<uint32_t> FShown;  // what the GIF shows once the pictures so far are drawn
    std::optional<TPicture> FHeld; // the last picture, put once its delay is known
    TQuantiser FQuantiser;
    std::unique_ptr<GifFileType, TClose> FGif;
};

} // namespace

std::unique_ptr<TFrameWriter> MakeGifWriter(const std::string& Output, const Timing::TSampleClock& Clock,
                                            int32_t Width, int32_t Height, bool Transparent,
                                            uint32_t Background) {
    return std::make_unique<TGifWriter>(Output, Clock, Width, Height, Transparent, Background);
}
