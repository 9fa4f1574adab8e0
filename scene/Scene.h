// Scenes: lines of text read from a TOML file or built in, the player that starts them at their times
// when a scene plays by itself, and the one frame loop that the window and the exporter share.
//
// A scene file:
//
//     font = "fonts/Big.bmp"      # optional: a glyph strip, relative to the scene file (or a [font] table)
//     width = 673                 # optional: the drawing area, 16 to 4096 pixels each way
//     height = 345
//     background = "#000000"      # optional: the colour each frame is cleared to, or "transparent"
//     length = 12                 # optional: seconds the show lasts when it plays by itself, 0 to a day
//
//     [font]                      # optional, in place of font = "...": a TrueType/OpenType font
//     family = "DejaVu Sans"      # an installed family, found through fontconfig; or:
//     file = "fonts/My.otf"       # a TrueType/OpenType file (.ttf, .otf, .ttc), relative to the scene
//     size = 32                   # optional: a row's height in pixels, 8 to 512 (default 32)
//     color = "#ffd080"           # optional: the letters' colour, or a gradient from top to bottom,
//                                 #   ["#fff4aa", "#e6320a"] (the shipped strip's, and the default)
//     line_height = 1.2           # optional: rows apart, in multiples of the size
//     fallback = ["Noto Sans"]    # optional: families asked first for characters the font lacks
//     outline = 2                 # optional: a ring around each letter, pixels; outline_color = "#000000"
//     shadow = [3, 3]             # optional: a shadow, pixels right and down; shadow_color = "#00000080",
//                                 #   shadow_blur = 2
//
//     [fonts.title]               # optional, beside [font]: more fonts, with the same keys
//
//     [[line]]
//     x = 16                      # left edge on the drawing area, pixels (any 32-bit value)
//     y = 0                       # top edge
//     text = "Привет"             # UTF-8; drawn in Windows-1251
//     effect = "drop in"          # an effect's name or code
//     then = "random hide"        # optional: the effect that takes over when the first ends
//     at = 0.5                    # optional: seconds from the start, when the scene plays by itself
//     hold = 2                    # optional: seconds the line stays once its effect has ended (or inf)
//     until = 6                   # optional, not with hold: seconds from the start when `then` starts
//     color = "#80c0ff"           # optional, with a [font] table only: this line's colour or gradient
//     font = "title"              # optional, with a [font] table only: the [fonts.NAME] it is set in
//     align = "center"            # optional, with a [font] table only: x is the rows' left, centre or right
//     wrap = 400                  # optional, with a [font] table only: rows broken at this width
//
// An effect may also be a table, `effect = { name = "drop in", duration = 1.2, ease = "ease-out" }`, and
// `then` likewise: its duration in seconds (above 0, at most a day) spreads its steps over round(duration
// x rate) frames, whatever the canvas, the place or the text; its ease (linear, ease-in, ease-out or
// ease-in-out) says how, over its duration or, without one, over its own steps at one a frame.
//
// With a glyph strip, texts are drawn in Windows-1251, one byte a letter. With a font, any character an
// installed font has will do: each text is set by the typesetter (glyphs/Typeset.h) when the scene is read,
// shaped, in reading order, in rows at "\n" and its wrap, each grapheme cluster a letter with its own place
// and its picture in the scene's one atlas.
//
// Reading refuses every problem before anything plays, with one message in the form gcc uses (see
// ESceneError). Nothing here opens a window: the unit needs the engine, toml++ and utf8proc, no Qt.
#pragma once

#include "effects/Ease.h"       // how an effect's steps are spread over its duration
#include "effects/KelvraUnit.h" // the line manager the lines go to, and the back surface
#include "glyphs/Typeset.h"     // fonts: the colours of letters, how rows are aligned

#include <cstddef>     // line numbers and sizes
#include <cstdint>     // positions, codes and frame numbers
#include <map>         // the named fonts
#include <memory>      // the atlas of a font's letters, shared by copies of a scene
#include <optional>    // a line's time, when it has one
#include <span>        // the lines due in a frame
#include <stdexcept>   // ESceneError derives from std::runtime_error
#include <string>      // file names and texts
#include <string_view> // a scene's text held by the caller
#include <vector>      // the lines and the player's schedule

// One line of a scene: the values TKelvraLines::Add takes, and its time.
struct TSceneLine {
    int32_t X = 0;
    int32_t Y = 0;
    std::string Text;         // one byte per letter, never empty: Windows-1251, or cells of the font
    uint8_t Effect = 0;       // a code of the table of effect kinds (1, 2, 4 to 12)
    uint8_t NextEffect = 0;   // the successor's code, or 0 for none
    std::optional<double> At; // seconds from the start of a self-playing scene: finite, 0 to MaxLineTime
    std::string Source = {};  // the text as the scene gives it, UTF-8
    // Its own colours (with a font that is not a glyph strip only); its letters are drawn in them.
    std::optional<TGlyphColours> Colours = {};
    // With a font: the [fonts.NAME] its letters are set in, "" for the scene's [font].
    std::string FontName = {};
    // With a font: how its rows stand to X, and the width it is broken into rows at (0: only at "\n").
    TAlign Align = TAlign::Left;
    int32_t Wrap = 0;
    // With a font, once it is loaded: where its letters stand and where their pictures lie in the
    // scene's atlas; Text is then Places->Text, one byte a letter. Null for a glyph strip.
    std::shared_ptr<const TLinePlaces> Places = {};
    // How long each effect takes, in seconds (above 0, at most MaxLineTime); none: one step a frame.
    std::optional<double> Duration = {}, NextDuration = {};
    // How each effect spreads its steps over its duration, or over its own steps at one a frame.
    TEase Ease = TEase::Linear, NextEase = TEase::Linear;
    // Seconds the line stays as its first effect left it once that has ended, before its successor starts
    // or it goes: 0 to any finite number, or infinity for as long as the show runs (until it is cleared,
    // ends or starts again). None: not at all.
    std::optional<double> Hold = {};
    // Seconds from the show's start (0 to MaxLineTime) when its successor starts, or it goes; not before
    // its first effect has ended, which then goes straight on. Not with Hold.
    std::optional<double> Until = {};
};

// The cell height of a font given without a size.
constexpr int32_t DefaultFontSize = 32;

// The rows of a text apart, in multiples of the font's size, unless its font says otherwise.
constexpr double DefaultLineHeight = 1.2;

// A TrueType/OpenType font that a scene's letters are set in when it is read.
struct TSceneTypeface {
    // The installed family it was named by, or "" when it was named by its file: TScene::Font for the
    // scene's [font], File for a [fonts.NAME] (joined to the scene file's folder).
    std::string Family;
    std::string File = {};
    int32_t Size = DefaultFontSize; // a row's height in pixels
    TGlyphColours Colours = ShippedColours;
    double LineHeight = DefaultLineHeight;
    // Installed families that give, in this order, the glyphs the font lacks; then any installed font that
    // has them, as fontconfig finds it.
    std::vector<std::string> Fallback = {};
    // A ring around each letter, and a shadow under it, as TTypeStyle draws them.
    double Outline = 0;
    uint32_t OutlineColour = 0x000000;
    bool Shadow = false;
    int32_t ShadowX = 0, ShadowY = 0;
    uint32_t ShadowColour = 0x80000000;
    double ShadowBlur = 0;
    // The pictures of every letter of the scene, their coverage as alpha, or null while the font is only
    // named (ReadSceneText); and the atlas they were placed in, which a text added to a show grows.
    std::shared_ptr<const TPixelImage> Atlas = {};
    std::shared_ptr<const TGlyphAtlas> Pictures = {};
};

// The drawing area of a scene that names none: the window's.
constexpr int32_t DefaultCanvasWidth = 673;
constexpr int32_t DefaultCanvasHeight = 345;

struct TScene {
    // Where the scene came from, as given: the name its messages start with.
    std::string FileName;
    // The file its lines are drawn from: a glyph strip (the scene's `font` joined to the scene file's
    // folder, a font given in its place with UseFont, or "Font.bmp" in the working directory when none is
    // named), or with a Typeface the font's file (for a family, the file fontconfig found: "" until the
    // font is loaded). A watch on the scene watches this file.
    std::string Font;
    // Every font file its letters are drawn from, each once: Font first, then with a Typeface the files of
    // the [fonts.NAME] its lines name, of the fallback families its fonts name and of the installed fonts
    // found for characters none of those has. Empty until the font is loaded. A watch on the scene watches
    // these.
    std::vector<std::string> FontFiles = {};
    // The drawing area: its size in pixels and the colour each frame is cleared to (0x00RRGGBB).
    int32_t Width = DefaultCanvasWidth;
    int32_t Height = DefaultCanvasHeight;
    uint32_t Background = 0;
    // Whether the background is to be left transparent in the output (`background = "transparent"`).
    bool Transparent = false;
    // At least one. The buttons walk through them in this order; line 0 is the one "Создать" adds.
    std::vector<TSceneLine> Lines = {};
    // Seconds the show lasts when it plays by itself, 0 to MaxLineTime: kelvra-render writes that many
    // frames and --loop starts it again after them. None: until its lines have ended.
    std::optional<double> Length = {};
    // Set when the letters are drawn from a TrueType/OpenType font rather than a glyph strip file.
    std::optional<TSceneTypeface> Typeface = {};
    // The fonts [fonts.NAME] names beside it, for lines that name them; their letters go into Typeface's
    // atlas.
    std::map<std::string, TSceneTypeface> Fonts = {};
    // What is odd but playable, each "FILE:LINE:COLUMN: warning: cause" with the source line and the
    // caret, as gcc prints it: the programs print them on stderr and go on. Found once the font's letter
    // size is known, so only ReadScene gives them.
    std::vector<std::string> Warnings = {};
};

// A scene that cannot be read. what() is the whole message, in the GNU form gcc prints:
//
//     scene.toml:10:10: error: unknown effect "typewritter"; did you mean "typewriter"?
//        10 | effect = "typewritter"
//           |          ^~~~~~~~~~~~~
//
// Columns count characters. A problem with no place in the file (an unreadable file, the default font)
// is "scene.toml: error: cause"; one with no scene at all (a font given in the scene's place) is
// "PROGRAM: error: cause". Print it as it is, followed by a newline.
class ESceneError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    // The first line alone, "FILE:LINE:COLUMN: error: cause", for a one-line status text.
    std::string Summary() const;
};

// The largest scene file read; a larger one is refused before it is parsed.
constexpr std::size_t MaxSceneFileSize = 1 << 20;
// The latest time a line may start at, in seconds: a day, so that every show ends.
constexpr double MaxLineTime = 86400;
// The most pixels a line's own surface may take: 64 MiB at four bytes a pixel, the bound the loader puts on
// a glyph strip. A file of 1 MiB may hold a text of a million letters, which would make a surface of
// gigabytes; once the font is known, a text of more letters than its letters' size allows is refused at
// the text (with the shipped 16 × 32 letters, 32,768 letters).
constexpr int64_t MaxLinePixels = int64_t(1) << 24;

// A font given in a scene's place, as --font, --font-size and --color give it. Name is a glyph strip, a
// font file or an installed family: a name ending in .ttf, .otf, .ttc or .otc (any case) is a font file; any
// other name that holds a '/' or a '.', or names an existing file, is a glyph strip, as it always was; a
// name of neither kind is a family. Size and Colours apply to a font that is not a glyph strip.
struct TFontRequest {
    std::string Name;
    int32_t Size = DefaultFontSize;
    std::optional<TGlyphColours> Colours = {};
};
// Whether Request names a glyph strip (and not a font file or a family).
bool NamesGlyphStrip(const TFontRequest& Request);

// The sides a canvas may have, in pixels, and the most pixels it may have in all. The largest square,
// 4096 × 4096, is exactly the most pixels: a canvas of two good sides is never too large.
constexpr int32_t MinCanvasSide = 16;
constexpr int32_t MaxCanvasSide = 4096;
constexpr int64_t MaxCanvasPixels = int64_t(1) << 24;
static_assert(int64_t(MaxCanvasSide) * MaxCanvasSide <= MaxCanvasPixels,
              "a canvas of two good sides must stay within the pixel bound");

// Reads and checks a scene file, and loads its font once on a scratch device to see that it loads (the
// loader's own message if not) and that no line's surface would take more than MaxLinePixels with it;
// with the font's letter size it finds the scene's Warnings (a line that ends outside the canvas).
// With FontFile, that font is used and checked instead of the scene's. A font that is not a glyph strip is
// rendered into one here, and a character it has no glyph for is refused at its place. Throws ESceneError.
TScene ReadScene(const std::string& FileName, const std::string& FontFile = "");
// The same with a font of any kind in the scene's place (none when Font.Name is empty).
TScene ReadScene(const std::string& FileName, const TFontRequest& Font);
// Reads a scene from Text as if it had been read from FileName: every check, but the font is only named,
// not loaded. For callers that hold the text already, and for tests and fuzzing.
TScene ReadSceneText(const std::string& FileName, std::string_view Text);
// Reads a scene from Text as ReadScene reads a file named FileName holding it: the same checks, the same
// font given in the scene's place, the font loaded.
TScene ReadSceneText(const std::string& FileName, std::string_view Text, const TFontRequest& Font);

// The name the reader's messages of no file start with on this thread: a TMessageSource's, else the
// program's.
std::string MessageSourceName();

// While one lives, the messages of no file that the reader gives on this thread start with Name (a
// library's own), not with the program's: "Name: error: cause".
class TMessageSource {
public:
    explicit TMessageSource(const char* Name);
    ~TMessageSource();
    TMessageSource(const TMessageSource&) = delete;
    TMessageSource& operator=(const TMessageSource&) = delete;

private:
    const char* FPrevious;
};
// The built-in seven-line show that the window plays without options, compiled into the program.
// Its font is "Font.bmp" in the working directory and is not loaded here: the window reports a missing
// Font.bmp when "Создать" is pressed, as it always has. Call UseFont to check a font before playing.
TScene ReadBuiltInScene();
// Makes Scene use FontFile (as given, relative to the working directory), after loading it once on a
// scratch device; UseFont(Scene, Scene.Font) only checks. Throws ESceneError, and leaves Scene as it was:
// "PROGRAM: error: ..." with the loader's message, or "FILE: error: line N: ..." for a line whose surface
// would take more than MaxLinePixels with this font.
void UseFont(TScene& Scene, const std::string& FontFile);
// The same with a font of any kind: the texts are drawn anew in it. "FILE: error: line N: ..." also for a
// character the font cannot draw (see the scene file format above).
void UseFont(TScene& Scene, const TFontRequest& Font);
// Loads the scene's own font, for a scene read with ReadSceneText or ReadBuiltInScene: checks its glyph
// strip as UseFont(Scene, Scene.Font) does, or sets its lines in its [font] and [fonts.NAME]. Throws
// ESceneError as UseFont does, and leaves Scene as it was.
void UseSceneFont(TScene& Scene);

// The line manager for Scene's letters, as a show makes it: loaded from its glyph strip file, or given the
// atlas of its font's letters. Throws what the line manager throws, and ESceneError for a font not
// loaded yet.
TKelvraLines MakeLines(TCustomDXDraw& DXDraw, const TScene& Scene);

// Makes Line.Text from Line.Source, a text in UTF-8 added by hand to a show of Scene whose letters have
// Metrics, as the reader makes a scene's text: refused when it is empty, holds a control character, a
// character no font can draw, or (with a glyph strip) more letters than a line's surface may take. With a
// font, the text is set in the show's fonts (Line.Places) and Typeface holds the show's atlas: pictures new
// to it are placed after its own, which stay where they lie, and it is made anew (returns true then). Throws
// ESceneError with the reader's cause alone, without a place.
bool EncodeAddedText(TSceneLine& Line, const TScene& Scene, std::optional<TSceneTypeface>& Typeface,
                     const TKelvraContext& Metrics);

// Why Name is no effect's name: `unknown effect "Name"; did you mean "NAME"?` with the nearest name, or with
// the list of the names when none is near; the cause a scene's message gives.
std::string UnknownEffect(std::string_view Name);

// Adds Line to Lines at the end of its list without its time (its durations, eases, hold and until).
void AddSceneLine(TKelvraLines& Lines, const TSceneLine& Line);

// The frames of Seconds at Rate, as every duration and hold counts them: round(Seconds x Rate).
int64_t FramesOf(double Seconds, double Rate);
// Line's time in the engine's frames at Rate, for a line first drawn in frame Frame of its show (from 1):
// its effects' durations and eases, its hold, and its until as a frame of the line's own.
TLineTime LineTime(const TSceneLine& Line, double Rate, int64_t Frame);

// Which lines a self-playing scene starts before which frame. Frame 1 is the first frame drawn after the
// scene starts. A line with `at` = T is added just before frame floor(T × Rate + 0.5) + 1, where Rate is
// the refresh rate the frames are counted at; lines due in the same frame come in file order. Lines
// without `at` are never due: "Создать" adds line 0 (TShow::Start), and the button the others.
//
// The player only counts. A show (TShow) holds one, and adds the lines it hands out before each frame.
// Presses of the buttons meanwhile add lines of their own and change nothing the player counts.
class TScenePlayer {
public:
    // Throws std::invalid_argument unless Rate is finite and above 0.
    TScenePlayer(TScene Scene, double Rate);

    const TScene& Scene() const { return FScene; }
    double Rate() const { return FRate; }
    // The frame before which line I is added, or 0 for a line that only the button adds.
    int64_t StartFrame(std::size_t I) const { return FStartFrames.at(I); }
    // The frames counted since the start: 0 before the first.
    int64_t Frame() const { return FFrame; }
    // Whether every line with a start frame has been handed out.
    bool AllStarted() const { return FNext == FOrder.size(); }

    // Counts the next frame and returns the lines due before it is drawn, in file order. The numbers
    // index Scene().Lines and stay valid until the next call.
    std::span<const std::size_t> NextFrame();
    // Back to before frame 1.
    void Restart();

private:
    TScene FScene;
    double FRate;
    std::vector<int64_t> FStartFrames; // per line
    std::vector<std::size_t> FOrder;   // the lines with a start frame, by frame, then in file order
    std::size_t FNext = 0;             // the first line of FOrder not yet handed out
    int64_t FFrame = 0;
};

// One show of a scene, as the window, the exporter and the benchmarks play it: the line manager on the
// scene's font and, when the scene plays by itself, its player.
//
//     TShow Show(DXDraw, Scene, Rate);   // loads the font
//     Show.Start();                      // "Создать"
//     while (!Show.Ended()) { Show.Frame(Back); /* present or encode Back */ }
class TShow {
public:
    // A manager on DXDraw's device with the scene's font, as MakeLines makes it (throws what it throws); with
    // a Rate the scene plays by itself, its timed lines counted in frames at that rate (throws
    // std::invalid_argument unless it is finite and above 0). Without one, the lines' durations, holds
    // and untils count at ButtonRate. No line is added yet.
    TShow(TCustomDXDraw& DXDraw, TScene Scene, std::optional<double> Rate = std::nullopt,
          double ButtonRate = 60);

    const TScene& Scene() const { return FScene; }
    TKelvraLines& Lines() { return FLines; }
    const TKelvraLines& Lines() const { return FLines; }
    // The player of a self-playing show; null for one that only the buttons walk through.
    TScenePlayer* Player() { return FPlayer ? &*FPlayer : nullptr; }
    const TScenePlayer* Player() const { return FPlayer ? &*FPlayer : nullptr; }

    // Counts the timed lines with Player from now on (one made from this show's scene).
    void SetPlayer(TScenePlayer Player) { FPlayer.emplace(std::move(Player)); }
    // The rate the show's times count at: its player's, or the buttons'.
    double Rate() const { return FPlayer ? FPlayer->Rate() : FButtonRate; }
    // The frames drawn since Start.
    int64_t FrameCount() const { return FFrame; }
    // The frames a self-playing show lasts by its scene's length, or none without one.
    std::optional<int64_t> LengthFrames() const;

    // What "Создать" does: the lines running go, the player counts again from before frame 1, and line 0
    // is added; in a self-playing show only when it has no time, else the player adds it in its frame.
    void Start();
    // Adds Line at the end of the list, with its time counted from the show's start, as the player and
    // the buttons add lines.
    void Add(const TSceneLine& Line);
    // One frame of every player: the lines the player has due are added, Back is cleared to the scene's
    // background, and every line draws one step. The window presents Back afterwards, the exporter
    // encodes it. An exception from adding a line ends the frame there: nothing more is added or drawn.
    void Frame(TDirectDrawSurface& Back);
    // Whether a self-playing show is over: with a length, once that many frames are drawn (the frames
    // after them clear the lines); else once every timed line has started and none is left running. A
    // show without a player is over once no line runs.
    bool Ended() const;
    // Whether nothing will change any more: every timed line has started and every line left is held
    // for ever.
    bool AtRest() const;

private:
    TScene FScene;
    TKelvraLines FLines;
    std::optional<TScenePlayer> FPlayer;
    double FButtonRate;
    int64_t FFrame = 0;
};
