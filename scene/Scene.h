// Scenes: lines of text read from a TOML file or built in, the player that starts them at their times
// when a scene plays by itself, and the one frame loop that the window and the exporter share.
//
// A scene file:
//
//     font = "fonts/Big.bmp"      # optional: a glyph strip, relative to the scene file
//     width = 673                 # optional: the drawing area, 16 to 4096 pixels each way
//     height = 345
//     background = "#000000"      # optional: the colour each frame is cleared to, or "transparent"
//
//     [[line]]
//     x = 16                      # left edge on the drawing area, pixels (any 32-bit value)
//     y = 0                       # top edge
//     text = "Привет"             # UTF-8; drawn in Windows-1251
//     effect = "drop in"          # an effect's name or code
//     then = "random hide"        # optional: the effect that takes over when the first ends
//     at = 0.5                    # optional: seconds from the start, when the scene plays by itself
//
// Reading refuses every problem before anything plays, with one message in the form gcc uses (see
// ESceneError). Nothing here opens a window: the unit needs the engine, toml++ and Qt Core's resources.
#pragma once

#include "effects/KelvraUnit.h" // the line manager the lines go to, and the back surface

#include <cstddef>     // line numbers and sizes
#include <cstdint>     // positions, codes and frame numbers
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
    std::string Text;         // Windows-1251, one byte per letter, never empty
    uint8_t Effect = 0;       // a code of the table of effect kinds (1, 2, 4 to 12)
    uint8_t NextEffect = 0;   // the successor's code, or 0 for none
    std::optional<double> At; // seconds from the start of a self-playing scene: finite, 0 to MaxLineTime
};

struct TScene {
    // Where the scene came from, as given: the name its messages start with.
    std::string FileName;
    // The glyph strip its lines are drawn with: the scene's `font` joined to the scene file's folder, a
    // font given in its place (UseFont), or "Font.bmp" in the working directory when none is named.
    std::string Font;
    // The drawing area: its size in pixels and the colour each frame is cleared to (0x00RRGGBB).
    int32_t Width = 673;
    int32_t Height = 345;
    uint32_t Background = 0;
    // Whether the background is to be left transparent in the output (`background = "transparent"`).
    bool Transparent = false;
    // At least one. The buttons walk through them in this order; line 0 is the one "Создать" adds.
    std::vector<TSceneLine> Lines = {};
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
// With FontFile, that font is used and checked instead of the scene's. Throws ESceneError.
TScene ReadScene(const std::string& FileName, const std::string& FontFile = "");
// Reads a scene from Text as if it had been read from FileName: every check, but the font is only named,
// not loaded. For callers that hold the text already, and for tests and fuzzing.
TScene ReadSceneText(const std::string& FileName, std::string_view Text);
// The built-in seven-line show that the window plays without options, read from the program's resources.
// Its font is "Font.bmp" in the working directory and is not loaded here: the window reports a missing
// Font.bmp when "Создать" is pressed, as it always has. Call UseFont to check a font before playing.
TScene ReadBuiltInScene();
// Makes Scene use FontFile (as given, relative to the working directory), after loading it once on a
// scratch device; UseFont(Scene, Scene.Font) only checks. Throws ESceneError, and leaves Scene as it was:
// "PROGRAM: error: ..." with the loader's message, or "FILE: error: line N: ..." for a line whose surface
// would take more than MaxLinePixels with this font.
void UseFont(TScene& Scene, const std::string& FontFile);

// Why Name is no effect's name: `unknown effect "Name"; did you mean "NAME"?` with the nearest name, or with
// the list of the names when none is near; the cause a scene's message gives.
std::string UnknownEffect(std::string_view Name);

// Adds Line to Lines at the end of its list, as the buttons and the player do.
void AddSceneLine(TKelvraLines& Lines, const TSceneLine& Line);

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
    // A manager on DXDraw's device with the scene's font (throws what the manager throws); with a Rate
    // the scene plays by itself, its timed lines counted in frames at that rate (throws
    // std::invalid_argument unless it is finite and above 0). No line is added yet.
    TShow(TCustomDXDraw& DXDraw, TScene Scene, std::optional<double> Rate = std::nullopt);

    const TScene& Scene() const { return FScene; }
    TKelvraLines& Lines() { return FLines; }
    const TKelvraLines& Lines() const { return FLines; }
    // The player of a self-playing show; null for one that only the buttons walk through.
    TScenePlayer* Player() { return FPlayer ? &*FPlayer : nullptr; }
    const TScenePlayer* Player() const { return FPlayer ? &*FPlayer : nullptr; }

    // What "Создать" does: the lines running go, the player counts again from before frame 1, and line 0
    // is added; in a self-playing show only when it has no time, else the player adds it in its frame.
    void Start();
    // One frame of every player: the lines the player has due are added, Back is cleared to the scene's
    // background, and every line draws one step. The window presents Back afterwards, the exporter
    // encodes it. An exception from adding a line ends the frame there: nothing more is added or drawn.
    void Frame(TDirectDrawSurface& Back);
    // Whether a self-playing show is over: every timed line has started and none is left running. A show
    // without a player is over once no line runs.
    bool Ended() const;

private:
    TScene FScene;
    TKelvraLines FLines;
    std::optional<TScenePlayer> FPlayer;
};
