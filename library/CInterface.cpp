// The C interface: each entry point checks its arguments, calls the C++ show, and turns every exception
// into a return value and a message, so that none crosses into C.
#include "kelvra/kelvra.h"

#include "BadArgument.h"     // the failures that are the caller's arguments
#include "kelvra/kelvra.hpp" // the show each handle holds

#include <exception> // every exception is caught at the boundary
#include <new>       // std::bad_alloc, reported by name
#include <string>    // the thread's last message
#include <utility>   // std::move of an opened show

struct kelvra_show {
    kelvra::Show Show;
};

namespace {

thread_local std::string LastError;

// A failure of the entry point Name: its message kept for kelvra_last_error, and Code returned.
template <class TResult> TResult Failed(TResult Code, const char* Name, const std::string& Cause) {
    LastError = std::string(Name) + ": " + Cause;
    return Code;
}

// What a call returns for a bad argument: KELVRA_BAD_ARGUMENT, or the null show of an opening.
int BadArgument(int) { return KELVRA_BAD_ARGUMENT; }
kelvra_show* BadArgument(kelvra_show* Null) { return Null; }

// Runs Work for the entry point Name; an exception becomes Code and its message. Errors of the engine and
// the scene reader carry the message the programs print, which is kept as it is.
template <class TResult, class TWork> TResult Guarded(const char* Name, TResult Code, TWork Work) noexcept {
    try {
        return Work();
    } catch (const kelvra::EBadArgument& Failure) {
        LastError = Failure.what();
        return BadArgument(Code);
    } catch (const kelvra::Error& Failure) {
        LastError = Failure.what();
    } catch (const std::bad_alloc&) {
        LastError = std::string(Name) + ": error: out of memory";
    } catch (const std::exception& Failure) {
        LastError = std::string(Name) + ": error: " + Failure.what();
    } catch (...) {
        LastError = std::string(Name) + ": error: an unknown failure";
    }
    return Code;
}

kelvra_show* Opened(kelvra::Show Show) { return new kelvra_show{std::move(Show)}; }

std::string Text(const char* Value) { return Value ? Value : ""; }

kelvra::FontOptions FontOf(const char* Font, int Size, const char* Colours) {
    return {Text(Font), Size, Text(Colours)};
}

// The openings, for the entry point Name that their messages are named after.
kelvra_show* OpenFile(const char* Name, const char* ScenePath, const char* Font, int Size, const char* Colours) {
    if (!ScenePath) return Failed<kelvra_show*>(nullptr, Name, "error: the scene's path is null");
    return Guarded(Name, static_cast<kelvra_show*>(nullptr), [&] {
        return Opened(kelvra::Show::FromFile(ScenePath, FontOf(Font, Size, Colours)));
    });
}

kelvra_show* OpenText(const char* Name, const char* Toml, const char* BaseDir, const char* Font, int Size,
                      const char* Colours) {
    if (!Toml) return Failed<kelvra_show*>(nullptr, Name, "error: the scene's text is null");
    return Guarded(Name, static_cast<kelvra_show*>(nullptr), [&] {
        return Opened(kelvra::Show::FromText(Toml, Text(BaseDir), FontOf(Font, Size, Colours)));
    });
}

kelvra_show* OpenBuiltIn(const char* Name, const char* Font, int Size, const char* Colours) {
    return Guarded(Name, static_cast<kelvra_show*>(nullptr),
                   [&] { return Opened(kelvra::Show::BuiltIn(FontOf(Font, Size, Colours))); });
}

} // namespace

extern "C" {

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

kelvra_show* kelvra_show_open_builtin(const char* font) { return OpenBuiltIn(__func__, font, 0, nullptr); }

kelvra_show* kelvra_show_open_builtin_font(const char* font, int font_size, const char* colors) {
    return OpenBuiltIn(__func__, font, font_size, colors);
}

int kelvra_show_width(const kelvra_show* show) {
    if (!show) return Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    return show->Show.Width();
}

int kelvra_show_height(const kelvra_show* show) {
    if (!show) return Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    return show->Show.Height();
}

void kelvra_show_seed(kelvra_show* show, uint32_t seed) {
    if (!show) return (void)Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    show->Show.Seed(seed);
}

int kelvra_show_frame(kelvra_show* show, uint8_t* rgba, int width, int height, int stride) {
    if (!show) return Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    return Guarded(__func__, int(KELVRA_FAILED), [&] {
        show->Show.Frame(rgba, width, height, stride);
        return 0;
    });
}

void kelvra_show_repaint(kelvra_show* show) {
    if (!show) return (void)Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    show->Show.Repaint();
}

int kelvra_show_ended(const kelvra_show* show) {
    if (!show) return Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    return show->Show.Ended() ? 1 : 0;
}

int kelvra_show_add_line(kelvra_show* show, int x, int y, const char* utf8_text, const char* effect,
                         const char* then_effect) {
    if (!show) return Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    if (!utf8_text) return Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the text is null");
    if (!effect) return Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the effect is null");
    return Guarded(__func__, int(KELVRA_FAILED), [&] {
        show->Show.AddLine(x, y, utf8_text, effect, Text(then_effect));
        return 0;
    });
}

void kelvra_show_clear(kelvra_show* show) {
    if (!show) return (void)Failed(KELVRA_BAD_ARGUMENT, __func__, "error: the show is null");
    show->Show.Clear();
}

void kelvra_show_free(kelvra_show* show) { delete show; }

const char* kelvra_last_error(void) { return LastError.c_str(); }

} // extern "C"
