// What the benchmarks share: the real glyph strip, the script lines held in their busiest frames, and a
// recorder of the draws that a frame makes, so that SDL2 can be given the very same work.
#pragma once

#include "effects/KelvraUnit.h" // the engine, its line manager and the pixel layer
#include "scene/Scene.h"        // the canvas of the window, and the show the frames are drawn by

#include <cstdint>    // pixel coordinates and effect codes
#include <filesystem> // the scratch working directory
#include <memory>     // owns the line manager
#include <string>     // the script's Windows-1251 texts
#include <vector>     // lines, letter records and recorded draws

// The drawing area of the window: the canvas of a scene that names none, the built-in one.
constexpr int32_t AreaWidth = DefaultCanvasWidth;
constexpr int32_t AreaRows = DefaultCanvasHeight;

// A working directory of its own holding a copy of the shipped Font.bmp, which the line manager reads
// by that relative name; removed again at the end.
class TScratchDir {
public:
    explicit TScratchDir(const std::filesystem::path& FontBmp);
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

private:
    std::filesystem::path FOld, FPath;
};

// One script line as the window adds it.
struct TScriptLine {
    int32_t X, Y;
    std::string Text; // Windows-1251
    uint8_t Effect, Successor;
};

// The seven script lines, read from the real window after "Создать" and six presses of "Добавить
// следующую строку" (a QApplication must exist, and Font.bmp lie in the working directory).
std::vector<TScriptLine> ReadScript();

// One draw of the pixel layer, as an effect made it.
struct TDrawCall {
    enum class TKind : uint8_t { Point, Stretch, Alpha };
    TKind Kind;
    TRect Dest; // a point draw's is its point and the source rectangle's size
    TRect Src;
    const TDirectDrawSurface* Source;
    bool Transparent;
    int32_t Alpha; // the blended draw's only
};

// While one lives, every draw that the engine makes is appended to FCalls. It sees the engine's calls of
// the pixel layer because the bench binary is linked with --wrap on them.
class TDrawRecorder {
public:
    TDrawRecorder();
    ~TDrawRecorder();
    TDrawRecorder(const TDrawRecorder&) = delete;
    TDrawRecorder& operator=(const TDrawRecorder&) = delete;
    std::vector<TDrawCall> FCalls;
};

// Script lines (Lines holds their numbers; one may come many times), each held in its busiest frame
// (Scene.cpp tells which frame that is for each line): before every measured frame Rewind puts the letter
// records back as they stood just before that frame, so each frame measured does the same work, and none
// finishes.
class TScriptScene {
public:
    TScriptScene(const std::vector<TScriptLine>& Script, const std::vector<size_t>& Lines);
    TScriptScene(const TScriptScene&) = delete;
    TScriptScene& operator=(const TScriptScene&) = delete;

    // Copies the held letter records back into place; allocates nothing.
    void Rewind();
    // The window's frame, drawn by the show: the back surface cleared, then one Update of the lines.
    void Frame();
    // The lines' part of the frame only.
    void Update();
    // True while every line is still running: none was retired, so the next Rewind is safe.
    bool AllRunning() const;
    // The draws of one held frame, rewound before and after.
    std::vector<TDrawCall> Record();

private:
    struct THeldLine {
        TKelvra* Effect;
        TLetterDataArray Before; // the letter records just before the busiest frame
    };

    // Declared before what is made on it, so that it goes last.
    THeadlessDXDraw FDXDraw{AreaRows};
    // A show of no lines of its own, which only the buttons walk: the held lines are added to it.
    TShow FShow;
    TDirectDrawSurface FBack;
    std::vector<THeldLine> FHeld;
};
