// The engine's C++ interface: a show opened from a scene and drawn frame by frame into the caller's pixels.
//
// A show is one scene played on its own canvas with its own glyph strip, letter metrics and random source:
// several shows in one process draw exactly as each would alone. Failures are kelvra::Error, whose what()
// is the message the programs print. A show is used by one thread at a time.
//
//     kelvra::Show Show = kelvra::Show::FromFile("scene.toml");
//     std::vector<uint8_t> Rgba(size_t(Show.Width()) * Show.Height() * 4);
//     while (!Show.Ended()) Show.Frame(Rgba.data(), Show.Width(), Show.Height(), Show.Width() * 4);
#pragma once

#include <cstdint>   // pixels and the seed
#include <memory>    // the show's state, owned behind a pointer
#include <stdexcept> // kelvra::Error derives from std::runtime_error
#include <string>    // file names and texts

// The library's exported entry points; everything else in it stays hidden.
#ifndef KELVRA_API
#define KELVRA_API __attribute__((visibility("default")))
#endif

namespace kelvra {

/// A scene or font that cannot be read, a bad argument, an unknown effect: what() is the whole message.
class KELVRA_API Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
class KELVRA_API Show {
public:
    /// Opens a scene file and starts its show. Font: a glyph strip, a font file or a family in place of the
    /// scene's own (see FontOptions::Name), or "" for the scene's own.
    static Show FromFile(const std::string& ScenePath, const std::string& Font = "");
    /// The same with a font's size and colours. A Size other than 0 or Colors need a Name that is a font
    /// file or a family: a glyph strip's pixels carry their own size and colours.
    static Show FromFile(const std::string& ScenePath, const FontOptions& Font);
    /// Opens a scene held as TOML text, as if read from a file in BaseDir ("" for the working directory).
    static Show FromText(const std::string& Toml, const std::string& BaseDir = "",
                         const std::string& Font = "");
    static Show FromText(const std::string& Toml, const std::string& BaseDir, const FontOptions& Font);
    /// Opens the built-in seven-line show, its first line started as "Создать" starts it; Font "" is
    /// "Font.bmp" in the working directory.
    static Show BuiltIn(const std::string& Font = "");
    static Show BuiltIn(const FontOptions& Font);

    Show(Show&&) noexcept;
    Show& operator=(Show&&) noexcept;
    ~Show();

    /// The canvas's size in pixels: the only size Frame draws at.
    int Width() const;
    int Height() const;

    /// Seeds the random effects' picks from now on (a new show has seed 1251, the exporter's).
    void Seed(uint32_t Seed);
    /// Starts the show again from frame 0 as it was opened: the lines running go, the random picks are
    /// seeded afresh, and a first line without a time is added.
    void Start();
    /// Draws the next frame into Pixels: Width × Height pixels, rows Stride bytes apart, A = 255; with a
    /// background = "transparent", A is the letters' coverage and the colour straight (not multiplied by A),
    /// as kelvra-render's transparent frames are (see kelvra_show_frame). Throws Error unless the size is the
    /// canvas's and Stride is at least Width × 4.
    /// Given the same buffer (pointer, stride and order) as the frame before, only the pixels that changed
    /// since are written: the buffer must still hold that frame, or Repaint must be called first.
    void Frame(uint8_t* Pixels, int Width, int Height, int Stride, PixelOrder Order = PixelOrder::RGBA);
    /// Has the next frame written whole, for a buffer that no longer holds the frame drawn into it.
    void Repaint();
    /// The canvas after the last frame: Width() × Height() pixels 0x00RRGGBB, row after row, or for a
    /// transparent background 0xAARRGGBB (A the coverage, the colour straight); valid until the next call
    /// that draws or the show's end.
    const uint32_t* Canvas() const;
    /// Whether every timed line has started and none is running any more.
    bool Ended() const;

    /// Starts a line by hand, as the window's buttons do: Text in UTF-8, Effect and Then effects' names as
    /// scene files give them (Then "" for none). On failure nothing is started.
    void AddLine(int X, int Y, const std::string& Text, const std::string& Effect,
                 const std::string& Then = "");
    /// Ends every line running; timed lines still to come start when due.
    void Clear();

private:
    struct TState;
    // Only the factories above make a show; not part of the exported interface.
    __attribute__((visibility("hidden"))) explicit Show(std::unique_ptr<TState> State);
    std::unique_ptr<TState> FState;
};

} // namespace kelvra
