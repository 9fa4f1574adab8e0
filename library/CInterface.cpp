// The C interface: each entry point checks its arguments, plays the one headless show (scene/HeadlessShow.h),
// and turns every exception into a status and a message, so that none crosses into the caller.
#include "kelvra/kelvra.h"

#include "BadArgument.h"                // the failures that are the caller's arguments
#include "Canvas.h"                     // the copy into the caller's pixels
#include "platform/surfaces/Surfaces.h" // a surface that cannot be made, which is memory run out
#include "scene/Diagnostics.h"          // a character without a code, quoted as the reader quotes it
#include "scene/HeadlessShow.h"         // the show played without a window
#include "scene/Scene.h"                // the scene reader
#include "scene/ShippedFont.h"          // the shipped Font.bmp, found where the programs find it

#include <dlfcn.h> // dladdr: the library's own file, which the installed Font.bmp is found from

#include <algorithm>   // std::min and std::max of the box around the changes
#include <cmath>       // std::isfinite of a rate
#include <cstdio>      // std::snprintf of a rate in a message
#include <cstring>     // std::memcpy of options of another size
#include <exception>   // every exception is caught at the boundary
#include <filesystem>  // the folder a scene held as text is read as if from
#include <memory>      // the show each handle owns
#include <new>         // std::bad_alloc, reported by name
#include <optional>    // the length, once counted
#include <string>      // the thread's last message
#include <string_view> // the engine's message of a surface that cannot be made
#include <utility>     // std::move of a scene

struct kelvra_show {
    // The scene as opened, which its length is counted from.
    TScene Scene;
    std::unique_ptr<THeadlessShow> Show;
    // The length counted, and the seed and rate it was counted with.
    std::optional<int64_t> Length;
    uint32_t LengthSeed = 0;
    double LengthRate = 0;
};

namespace {

using kelvra::EBadArgument;
using kelvra::EFailed;

// The name the library's own messages start with, in place of the program's.
constexpr const char* Library = "kelvra";
const std::string LibraryError = std::string(Library) + ": error: ";

thread_local std::string LastError;

int Failed(int Code, const char* Name, const std::string& Cause) {
    LastError = std::string(Name) + ": error: " + Cause;
    return Code;
}
int NullShow(const char* Name) { return Failed(KELVRA_BAD_ARGUMENT, Name, "the show is null"); }

// What a call returns for a bad argument and for a failure: the status, or the null show of an opening.
template <class TResult> TResult Status(TResult, int Code) { return TResult(Code); }
kelvra_show* Status(kelvra_show*, int) { return nullptr; }

// Runs Work for the entry point Name; an exception becomes a status and its message. Messages of the
// engine and the scene reader are the ones the programs print, kept as they are; the reader's messages of
// no file name the library, not the program that loaded it.
template <class TResult, class TWork> TResult Guarded(const char* Name, TWork Work) noexcept {
    const TMessageSource Source(Library);
    try {
        return Work();
    } catch (const EBadArgument& Failure) {
        LastError = Failure.what();
        return Status(TResult{}, KELVRA_BAD_ARGUMENT);
    } catch (const std::bad_alloc&) {
        LastError = std::string(Name) + ": error: out of memory";
    } catch (const EDirectDrawSurfaceError& Failure) {
        // A surface whose pixels cannot be had is memory that ran out, told as the exporter tells it; the
        // engine's own words are the window's message box.
        LastError = Failure.what() == std::string_view(SurfaceCannotBeMade)
                        ? std::string(Name) + ": error: out of memory"
                        : std::string(Failure.what());
    } catch (const std::exception& Failure) {
        LastError = Failure.what();
    } catch (...) {
        LastError = std::string(Name) + ": error: an unknown failure";
    }
    return Status(TResult{}, KELVRA_FAILED);
}

std::string Text(const char* Value) { return Value ? Value : ""; }

// The font Options ask for, as the programs read --font, --font-size and --color into it: the scene
// reader tells a glyph strip, a font file and a family apart and finds the family.
TFontRequest RequestOf(const kelvra_options& Options) {
    TFontRequest Request{Text(Options.font)};
    const std::string Colours = Text(Options.colors);
    if (Options.font_size == 0 && Colours.empty()) return Request;
    if (Request.Name.empty() || NamesGlyphStrip(Request))
        throw EBadArgument(LibraryError +
                           "a font's size and colours apply to a font that is a TrueType/OpenType "
                           "file or a family; a glyph strip's pixels carry their own size and colours");
    if (Options.font_size != 0) {
        if (Options.font_size < MinFontSize || Options.font_size > MaxFontSize)
            throw EBadArgument(LibraryError + "bad font size " + std::to_string(Options.font_size) +
                               ": expected a whole number from " + std::to_string(MinFontSize) + " to " +
                               std::to_string(MaxFontSize));
        Request.Size = Options.font_size;
    }
    if (!Colours.empty()) {
        Request.Colours = ParseColours(Colours, true);
        if (!Request.Colours)
            throw EBadArgument(LibraryError + "bad colours \"" + Colours +
                               "\": expected #rrggbb or #rrggbb,#rrggbb");
    }
    return Request;
}

// A number as a user would write it: 30, 1000.5, -1e-07, nan (std::to_string gives six decimals, so that a
// small negative rate read "-0.000000").
std::string Written(double Value) {
    char Text[32];
    std::snprintf(Text, sizeof Text, "%g", Value);
    return Text;
}

void CheckRate(double Hz) {
    if (!std::isfinite(Hz) || Hz <= 0 || Hz > MaxShowRate)
        throw EBadArgument(LibraryError + "bad rate " + Written(Hz) + ": expected a number above 0, up to " +
                           std::to_string(int(MaxShowRate)));
}

// A function of this copy of the library: an exported one could be another copy's, interposed.
void Anchor() {}

// The data folder installed beside the library, where its Font.bmp is.
std::string LibraryDataDir() {
    Dl_info Info{};
    if (!dladdr(reinterpret_cast<void*>(&Anchor), &Info) || !Info.dli_fname) return KELVRA_DATA_FROM_LIB;
    return InstalledDataDir(Info.dli_fname, KELVRA_DATA_FROM_LIB);
}

std::string ShippedFont() { return FindShippedFont(LibraryDataDir(), "give the show a font"); }

// The scene Options name, its font loaded as kelvra-render loads it.
TScene SceneOf(const kelvra_options& Options) {
    TFontRequest Request = RequestOf(Options);
    if (!Options.scene_path && !Options.scene_text) {
        TScene Scene = ReadBuiltInScene();
        UseFont(Scene, Request.Name.empty() ? TFontRequest{ShippedFont()} : Request);
        return Scene;
    }
    const TFileBytes File =
        Options.scene_path ? ReadRegularFile(Options.scene_path, MaxSceneFileSize) : TFileBytes{};
    const std::string FileName = Options.scene_path
                                     ? std::string(Options.scene_path)
                                     : (std::filesystem::path(Text(Options.base_dir)) / "<text>").string();
    if (Options.scene_path && File.Problem != TFileProblem::None)
        throw EFailed(FileName + ": error: cannot read the scene: " + File.Cause);
    const std::string_view Toml =
        Options.scene_path
            ? std::string_view(reinterpret_cast<const char*>(File.Bytes.data()), File.Bytes.size())
            : std::string_view(Options.scene_text);
    if (Request.Name.empty() && NamesNoFont(FileName, Toml)) Request = {ShippedFont()};
    return ReadSceneText(FileName, Toml, Request);
}

// Options of any size the caller's header gave them: the fields it knows, the rest at their defaults.
// Fields this library does not know must be unset (zero).
kelvra_options Known(const kelvra_options* Given) {
    kelvra_options Options;
    kelvra_options_init(&Options);
    if (Given->size < sizeof(kelvra_options)) {
        if (Given->size < sizeof(Given->size))
            throw EBadArgument(LibraryError + "the options' size is " + std::to_string(Given->size) +
                               "; fill them with kelvra_options_init");
        std::memcpy(&Options, Given, Given->size);
    } else {
        const auto* Bytes = reinterpret_cast<const unsigned char*>(Given);
        for (size_t K = sizeof(kelvra_options); K < Given->size; ++K)
            if (Bytes[K] != 0)
                throw EBadArgument(LibraryError + "the options set a field this libkelvra " +
                                   kelvra_version() + " does not know");
        std::memcpy(&Options, Given, sizeof(kelvra_options));
    }
    Options.size = sizeof(kelvra_options);
    return Options;
}

kelvra_show* Open(const char* Name, const kelvra_options* Given) {
    if (!Given) return Failed(KELVRA_BAD_ARGUMENT, Name, "the options are null"), nullptr;
    return Guarded<kelvra_show*>(Name, [&] {
        const kelvra_options Options = Known(Given);
        if (Options.scene_path && Options.scene_text)
            throw EBadArgument(LibraryError + "the options name both a scene file and a scene's text");
        CheckRate(Options.rate);
        auto Show = std::make_unique<kelvra_show>();
        Show->Scene = SceneOf(Options);
        Show->Show = std::make_unique<THeadlessShow>(Show->Scene, Options.rate, Show->Scene.Transparent,
                                                     TSolvedForm::Alpha);
        Show->Show->SetSeed(Options.seed);
        Show->Show->Start();
        return Show.release();
    });
}

kelvra_options FontOptions(const char* Font, int Size, const char* Colours) {
    kelvra_options Options;
    kelvra_options_init(&Options);
    Options.font = Font, Options.font_size = Size, Options.colors = Colours;
    return Options;
}

kelvra_show* OpenFile(const char* Name, const char* ScenePath, const char* Font, int Size,
                      const char* Colours) {
    if (!ScenePath) return Failed(KELVRA_BAD_ARGUMENT, Name, "the scene's path is null"), nullptr;
    kelvra_options Options = FontOptions(Font, Size, Colours);
    Options.scene_path = ScenePath;
    return Open(Name, &Options);
}

kelvra_show* OpenText(const char* Name, const char* Toml, const char* BaseDir, const char* Font, int Size,
                      const char* Colours) {
    if (!Toml) return Failed(KELVRA_BAD_ARGUMENT, Name, "the scene's text is null"), nullptr;
    kelvra_options Options = FontOptions(Font, Size, Colours);
    Options.scene_text = Toml, Options.base_dir = BaseDir;
    return Open(Name, &Options);
}

// The code of an effect's name, or 0 for "" where Optional.
uint8_t EffectCode(const std::string& Name, bool Optional) {
    if (Optional && Name.empty()) return 0;
    if (const TEffectKind* Kind = FindEffectKind(std::string_view(Name))) return Kind->Code;
    throw EBadArgument(LibraryError + UnknownEffect(Name));
}

int CheckFrame(const kelvra_show& Show, const uint8_t* Pixels, int Width, int Height, int Stride) {
    if (!Pixels) throw EBadArgument(LibraryError + "the frame's buffer is null");
    if (Width != Show.Show->Width() || Height != Show.Show->Height())
        throw EBadArgument(LibraryError + "the frame is " + std::to_string(Width) + " × " +
                           std::to_string(Height) + " pixels; the canvas is " +
                           std::to_string(Show.Show->Width()) + " × " + std::to_string(Show.Show->Height()));
    if (Stride / 4 < Width)
        throw EBadArgument(LibraryError + "a row of " + std::to_string(Width) +
                           " pixels needs a stride of at least " + std::to_string(int64_t(Width) * 4) +
                           " bytes, not " + std::to_string(Stride));
    return 0;
}

constexpr unsigned FrameFlags = KELVRA_FRAME_BGRA | KELVRA_FRAME_CHANGED_ONLY;

} // namespace

extern "C" {

const char* kelvra_version(void) {
#define KELVRA_TEXT(N) #N
#define KELVRA_VERSION_TEXT(A, B, C) KELVRA_TEXT(A) "." KELVRA_TEXT(B) "." KELVRA_TEXT(C)
    return KELVRA_VERSION_TEXT(KELVRA_VERSION_MAJOR, KELVRA_VERSION_MINOR, KELVRA_VERSION_PATCH);
}

void kelvra_options_init(kelvra_options* options) {
    if (!options) return;
    *options = kelvra_options{};
    options->size = sizeof(kelvra_options);
    options->seed = DefaultShowSeed;
    options->rate = DefaultShowRate;
}

kelvra_show* kelvra_show_open(const kelvra_options* options) { return Open(__func__, options); }

kelvra_show* kelvra_show_open_file(const char* scene_path, const char* font) {
    return OpenFile(__func__, scene_path, font, 0, nullptr);
}

kelvra_show* kelvra_show_open_file_font(const char* scene_path, const char* font, int font_size,
                                        const char* colors) {
    return OpenFile(__func__, scene_path, font, font_size, colors);
}

kelvra_show* kelvra_show_open_text(const char* toml, const char* base_dir, const char* font) {
    return OpenText(__func__, toml, base_dir, font, 0, nullptr);
}

kelvra_show* kelvra_show_open_text_font(const char* toml, const char* base_dir, const char* font, int font_size,
                                        const char* colors) {
    return OpenText(__func__, toml, base_dir, font, font_size, colors);
}

kelvra_show* kelvra_show_open_builtin(const char* font) {
    kelvra_options Options = FontOptions(font, 0, nullptr);
    return Open(__func__, &Options);
}

kelvra_show* kelvra_show_open_builtin_font(const char* font, int font_size, const char* colors) {
    kelvra_options Options = FontOptions(font, font_size, colors);
    return Open(__func__, &Options);
}

int kelvra_show_width(const kelvra_show* show) { return show ? show->Show->Width() : NullShow(__func__); }

int kelvra_show_height(const kelvra_show* show) { return show ? show->Show->Height() : NullShow(__func__); }

int kelvra_show_transparent(const kelvra_show* show) {
    return show ? int(show->Show->Transparent()) : NullShow(__func__);
}

int kelvra_show_seed(kelvra_show* show, uint32_t seed) {
    if (!show) return NullShow(__func__);
    show->Show->SetSeed(seed);
    return KELVRA_OK;
}

int kelvra_show_set_rate(kelvra_show* show, double hz) {
    if (!show) return NullShow(__func__);
    return Guarded<int>(__func__, [&] {
        CheckRate(hz);
        show->Show->SetRate(hz);
        return KELVRA_OK;
    });
}

int kelvra_show_start(kelvra_show* show) {
    if (!show) return NullShow(__func__);
    return Guarded<int>(__func__, [&] {
        show->Show->Start();
        return KELVRA_OK;
    });
}

int kelvra_show_frame(kelvra_show* show, uint8_t* rgba, int width, int height, int stride) {
    if (!show) return NullShow(__func__);
    return kelvra_show_draw(show, rgba, width, height, stride, 0);
}

int kelvra_show_draw(kelvra_show* show, uint8_t* pixels, int width, int height, int stride, unsigned flags) {
    if (!show) return NullShow(__func__);
    return Guarded<int>(__func__, [&] {
        CheckFrame(*show, pixels, width, height, stride);
        if (flags & ~FrameFlags)
            throw EBadArgument(LibraryError + "unknown frame flags " + std::to_string(flags & ~FrameFlags));
        THeadlessShow& Show = *show->Show;
        Show.Frame();
        const TRect Whole{0, 0, Show.Width(), Show.Height()};
        kelvra::CopyRects(Show.Canvas().Bits(), Show.Width(),
                          flags & KELVRA_FRAME_CHANGED_ONLY ? Show.Changed()
                                                            : std::span<const TRect>(&Whole, 1),
                          pixels, stride, flags & KELVRA_FRAME_BGRA, Show.Transparent());
        return KELVRA_OK;
    });
}

int kelvra_show_repaint(kelvra_show* show) {
    if (!show) return NullShow(__func__);
    show->Show->RepaintNext();
    return KELVRA_OK;
}

int kelvra_show_changed(const kelvra_show* show, int32_t box[4]) {
    if (!show) return NullShow(__func__);
    if (!box) return Failed(KELVRA_BAD_ARGUMENT, __func__, "the box is null");
    const std::span<const TRect> Changed = show->Show->Changed();
    TRect Around{0, 0, 0, 0};
    for (const TRect& Rect : Changed) {
        if (Rect.Right <= Rect.Left || Rect.Bottom <= Rect.Top) continue;
        const bool First = Around.Right <= Around.Left;
        Around = First ? Rect
                       : TRect{std::min(Around.Left, Rect.Left), std::min(Around.Top, Rect.Top),
                               std::max(Around.Right, Rect.Right), std::max(Around.Bottom, Rect.Bottom)};
    }
    box[0] = Around.Left, box[1] = Around.Top, box[2] = Around.Right, box[3] = Around.Bottom;
    return KELVRA_OK;
}

const uint32_t* kelvra_show_canvas(const kelvra_show* show) {
    if (!show) return NullShow(__func__), nullptr;
    return show->Show->Canvas().Bits();
}

int kelvra_show_seek(kelvra_show* show, int64_t frame) {
    if (!show) return NullShow(__func__);
    if (frame < 0)
        return Failed(KELVRA_BAD_ARGUMENT, __func__, "the frame is " + std::to_string(frame) + ", before 0");
    return Guarded<int>(__func__, [&] {
        show->Show->Seek(frame);
        return KELVRA_OK;
    });
}

int64_t kelvra_show_position(const kelvra_show* show) {
    return show ? show->Show->FrameNumber() : NullShow(__func__);
}

int64_t kelvra_show_length(kelvra_show* show) {
    if (!show) return NullShow(__func__);
    THeadlessShow& Show = *show->Show;
    if (show->Length && show->LengthSeed == Show.Seed() && show->LengthRate == Show.Rate())
        return *show->Length;
    return Guarded<int64_t>(__func__, [&]() -> int64_t {
        // Counted on a play of its own, opaque (a transparent show's plays end alike), from the start.
        THeadlessShow Counted(show->Scene, Show.Rate());
        Counted.SetSeed(Show.Seed());
        try {
            show->Length = DefaultLength(Counted);
        } catch (const TEndless& Endless) {
            throw EFailed(show->Scene.FileName + ": error: stopped counting the show's frames at " +
                          std::to_string(Endless.Counted) +
                          ", a day after its last line starts, and it has not ended");
        }
        show->LengthSeed = Show.Seed(), show->LengthRate = Show.Rate();
        return *show->Length;
    });
}

int kelvra_show_ended(const kelvra_show* show) {
    return show ? int(show->Show->Ended()) : NullShow(__func__);
}

int kelvra_show_add_line(kelvra_show* show, int x, int y, const char* utf8_text, const char* effect,
                         const char* then_effect) {
    if (!show) return NullShow(__func__);
    if (!utf8_text) return Failed(KELVRA_BAD_ARGUMENT, __func__, "the text is null");
    if (!effect) return Failed(KELVRA_BAD_ARGUMENT, __func__, "the effect is null");
    return Guarded<int>(__func__, [&] {
        TSceneLine Line;
        Line.X = x, Line.Y = y, Line.Source = utf8_text;
        Line.Effect = EffectCode(effect, false), Line.NextEffect = EffectCode(Text(then_effect), true);
        try {
            show->Show->AddText(std::move(Line));
        } catch (const ESceneError& Refused) {
            throw EBadArgument(LibraryError + Refused.what());
        }
        return KELVRA_OK;
    });
}

int kelvra_show_clear(kelvra_show* show) {
    if (!show) return NullShow(__func__);
    show->Show->Clear();
    return KELVRA_OK;
}

void kelvra_show_free(kelvra_show* show) { delete show; }

const char* kelvra_last_error(void) { return LastError.c_str(); }

} // extern "C"
