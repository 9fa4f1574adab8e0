// The engine's C++ interface: a header-only layer over the C interface (kelvra.h), the show owned by an
// object and failures thrown as kelvra::Error, whose what() is the C interface's message. Nothing of it is
// compiled into the shared object, which exports only the C names. It needs C++14 or later (FontOptions is
// an aggregate whose fields have defaults).
//
// A show is one scene played on its own canvas with its own glyph strip, letter metrics and random source:
// several shows in one process draw exactly as each would alone. Threads as for the C calls: one show is
// used from one thread at a time; different shows may run on different threads at once.
//
//     kelvra::Show Show = kelvra::Show::FromFile("scene.toml");
//     std::vector<uint8_t> Rgba(size_t(Show.Width()) * Show.Height() * 4);
//     for (int64_t N = Show.Length(); N > 0; --N)
//         Show.Frame(Rgba.data(), Show.Width(), Show.Height(), Show.Width() * 4);
#pragma once

#include "kelvra.h" // the calls this layer makes

#include <cstdint>   // pixels, the seed and frame numbers
#include <memory>    // the show's handle, owned
#include <stdexcept> // kelvra::Error derives from std::runtime_error
#include <string>    // file names and texts

namespace kelvra {

/// A scene or font that cannot be read, a bad argument, an unknown effect: what() is the whole message.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The library's version, "MAJOR.MINOR.PATCH" (the headers' is KELVRA_VERSION_MAJOR and so on).
inline std::string Version() { return kelvra_version(); }

/// The order of a pixel's four bytes in the caller's buffer.
enum class PixelOrder {
    RGBA, ///< R, G, B, A: OpenGL's GL_RGBA, SDL's SDL_PIXELFORMAT_ABGR8888 on little-endian machines
    BGRA, ///< B, G, R, A: Qt's Format_ARGB32 and SDL's SDL_PIXELFORMAT_ARGB8888 on little-endian machines
};

/// A font in place of a scene's own, as the programs' --font, --font-size and --color take it:
///
///     kelvra::Show::FromFile("scene.toml", kelvra::FontOptions{"DejaVu Sans Mono", 48, "#80c0ff"});
struct FontOptions {
    /// A glyph strip ("Font.bmp"), a TrueType/OpenType file (a name ending in .ttf, .otf, .ttc or .otc) or
    /// an installed family found through fontconfig (a name with no '/' or '.' that is no file); "" for
    /// the scene's own font. A family that is not installed is an Error naming the nearest installed ones.
    std::string Name;
    /// The letters' height in pixels of a font file or family, 8 to 512; 0 for 32.
    int Size = 0;
    /// The letters' colour of a font file or family: "#rrggbb", or "#rrggbb,#rrggbb" for a gradient from
    /// top to bottom (not black, the transparent colour); "" for the shipped strip's gradient.
    std::string Colors;
};

/// One show: a scene, its font, its canvas, the lines running and the frame reached.
class Show {
public:
    /// Opens a show from options filled by kelvra_options_init and then set (see kelvra_show_open).
    static Show Open(const kelvra_options& Options) { return Show(Opened(kelvra_show_open(&Options))); }
    /// Opens a scene file and starts its show. Font: a glyph strip, a font file or a family in place of the
    /// scene's own (see FontOptions::Name), or "" for the scene's own.
    static Show FromFile(const std::string& ScenePath, const std::string& Font = "") {
        return FromFile(ScenePath, FontOptions{Font, 0, ""});
    }
    /// The same with a font's size and colours. A Size other than 0 or Colors need a Name that is a font
    /// file or a family: a glyph strip's pixels carry their own size and colours.
    static Show FromFile(const std::string& ScenePath, const FontOptions& Font) {
        kelvra_options Options = With(Font);
        Options.scene_path = ScenePath.c_str();
        return Open(Options);
    }
    /// Opens a scene held as TOML text, as if read from a file in BaseDir ("" for the working directory).
    static Show FromText(const std::string& Toml, const std::string& BaseDir = "",
                         const std::string& Font = "") {
        return FromText(Toml, BaseDir, FontOptions{Font, 0, ""});
    }
    static Show FromText(const std::string& Toml, const std::string& BaseDir, const FontOptions& Font) {
        kelvra_options Options = With(Font);
        Options.scene_text = Toml.c_str();
        Options.base_dir = BaseDir.empty() ? nullptr : BaseDir.c_str();
        return Open(Options);
    }
    /// Opens the built-in seven-line show, its first line started as "Создать" starts it; Font "" is the
    /// shipped Font.bmp (see libkelvra(3) for where it is looked for).
    static Show BuiltIn(const std::string& Font = "") { return BuiltIn(FontOptions{Font, 0, ""}); }
    static Show BuiltIn(const FontOptions& Font) { return Open(With(Font)); }

    /// The canvas's size in pixels: the only size Frame draws at.
    int Width() const { return kelvra_show_width(Handle()); }
    int Height() const { return kelvra_show_height(Handle()); }
    /// Whether the scene's background is "transparent".
    bool Transparent() const { return kelvra_show_transparent(Handle()) == 1; }

    /// Seeds the random effects' picks from now on and from each Start (a new show has seed 1251).
    void Seed(uint32_t Seed) { Check(kelvra_show_seed(Handle(), Seed)); }
    /// Counts the timed lines at Hz frames a second (default 60) and starts again.
    void SetRate(double Hz) { Check(kelvra_show_set_rate(Handle(), Hz)); }
    /// Starts the show again from frame 0 as it was opened: the lines running go, the random picks are
    /// seeded afresh, and a first line without a time is added.
    void Start() { Check(kelvra_show_start(Handle())); }
    /// Draws the next frame into Pixels, whole: Width × Height pixels, rows Stride bytes apart, A = 255;
    /// with a background = "transparent", A is the letters' coverage and the colour straight (see
    /// kelvra_show_frame). ChangedOnly writes only what changed into a buffer that still holds the frame
    /// before (see KELVRA_FRAME_CHANGED_ONLY). Throws Error unless the size is the canvas's and Stride is at
    /// least Width × 4.
    void Frame(uint8_t* Pixels, int Width, int Height, int Stride, PixelOrder Order = PixelOrder::RGBA,
               bool ChangedOnly = false) {
        const unsigned Flags = (Order == PixelOrder::BGRA ? unsigned(KELVRA_FRAME_BGRA) : 0u) |
                               (ChangedOnly ? unsigned(KELVRA_FRAME_CHANGED_ONLY) : 0u);
        Check(kelvra_show_draw(Handle(), Pixels, Width, Height, Stride, Flags));
    }
    /// Has the next frame written whole even when ChangedOnly asks for less.
    void Repaint() { Check(kelvra_show_repaint(Handle())); }
    /// The canvas after the last frame: Width() × Height() pixels 0x00RRGGBB, row after row, or for a
    /// transparent background 0xAARRGGBB (A the coverage, the colour straight); valid until the next call
    /// that draws or the show's end.
    const uint32_t* Canvas() const { return kelvra_show_canvas(Handle()); }
    /// Plays to frame Frame as playing from the start draws it (0: before the first).
    void Seek(int64_t Frame) { Check(kelvra_show_seek(Handle(), Frame)); }
    /// The frames drawn since the start.
    int64_t Position() const { return kelvra_show_position(Handle()); }
    /// The frames kelvra-render writes for the scene by default (see kelvra_show_length).
    int64_t Length() {
        const int64_t Frames = kelvra_show_length(Handle());
        if (Frames < 0) throw Error(kelvra_last_error());
        return Frames;
    }
    /// Whether the show has played its scene's length, or without one whether every timed line has started
    /// and none is running any more (see kelvra_show_ended: a line held for ever keeps it false).
    bool Ended() const { return kelvra_show_ended(Handle()) == 1; }

    /// Starts a line by hand, as the window's buttons do: Text in UTF-8, Effect and Then effects' names as
    /// scene files give them (Then "" for none). On failure nothing is started.
    void AddLine(int X, int Y, const std::string& Text, const std::string& Effect,
                 const std::string& Then = "") {
        Check(kelvra_show_add_line(Handle(), X, Y, Text.c_str(), Effect.c_str(), Then.c_str()));
    }
    /// Ends every line running; timed lines still to come start when due.
    void Clear() { Check(kelvra_show_clear(Handle())); }

    /// The C handle, for calls of the C interface; still owned by this object.
    kelvra_show* Handle() const { return FHandle.get(); }

private:
    struct TFree {
        void operator()(kelvra_show* Show) const { kelvra_show_free(Show); }
    };
    explicit Show(kelvra_show* Handle) : FHandle(Handle) {}
    static kelvra_show* Opened(kelvra_show* Handle) {
        if (!Handle) throw Error(kelvra_last_error());
        return Handle;
    }
    static kelvra_options With(const FontOptions& Font) {
        kelvra_options Options;
        kelvra_options_init(&Options);
        Options.font = Font.Name.empty() ? nullptr : Font.Name.c_str();
        Options.font_size = Font.Size;
        Options.colors = Font.Colors.empty() ? nullptr : Font.Colors.c_str();
        return Options;
    }
    static void Check(int Status) {
        if (Status != KELVRA_OK) throw Error(kelvra_last_error());
    }
    std::unique_ptr<kelvra_show, TFree> FHandle;
};

} // namespace kelvra
