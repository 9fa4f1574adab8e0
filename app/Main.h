// The demonstration window: drawing area, frame loop, three buttons and the scene they walk through.
#pragma once

#include "SceneWatch.h"               // the watch on the scene file and its font
#include "effects/KelvraUnit.h"       // the line manager the window drives
#include "platform/widgets/DXDraw.h"  // the drawing component
#include "platform/widgets/DXTimer.h" // the frame timer
#include "scene/Scene.h"              // the lines the buttons add, the player and the frame loop

#include <QFrame>      // Bevel1, the sunken frame around the drawing area
#include <QLabel>      // the status text below the buttons
#include <QMessageBox> // the kinds of box the window shows
#include <QPushButton> // the three buttons
#include <QWidget>     // the window itself

#include <exception> // what a handler lets escape
#include <memory>    // owns the line manager, the player and the watch
#include <optional>  // the colours of a font given in the scene's place
#include <string>    // a font given in the scene's place

// How the window plays its scene beyond the buttons. All off, it is the demonstration as it always was.
struct TPlayOptions {
    // The scene plays by itself: "Создать" is pressed in the first frame, and a fresh player adds every
    // line with a time in its frame, line 0 included. Each "Создать" starts the show again.
    bool AutoPlay = false;
    // With AutoPlay: once the show has ended, "Создать" is pressed again.
    bool Loop = false;
    // The scene file and its font are read again when they change, and the scene starts again from its
    // beginning; a reload that fails leaves the old scene playing and says why in StatusText.
    bool Watch = false;
    // The font given in the scene's place, which a reload keeps; "" for the scene's own. A glyph strip, a
    // font file or a family (see TFontRequest), with the size and colours of a font that is not a strip.
    std::string FontFile;
    int32_t FontSize = DefaultFontSize;
    std::optional<TGlyphColours> FontColours;
    TFontRequest Font() const { return {FontFile, FontSize, FontColours}; }
    // Frames a second in place of the screen's refresh rate; 0 follows the screen.
    double Rate = 0;
    // With AutoPlay: a sign on the whole screen, the canvas alone scaled evenly to fit and centred on its
    // background, with no buttons, bevel or frame and the pointer hidden; Esc or Q ends the program.
    bool FullScreen = false;
};

class TForm1 final : public QWidget {
    Q_OBJECT
public:
    // The window of the built-in seven-line scene.
    explicit TForm1(QWidget* Parent = nullptr);
    // The window of another scene: the buttons walk through its lines, and Play says what else it does.
    explicit TForm1(TScene Scene, TPlayOptions Play = {}, QWidget* Parent = nullptr);
    ~TForm1() override;

    // The frame: a pending "Создать", the lines due, fill, one Update of the lines, present.
    void DXTimerTimer(QObject* Sender, int32_t LagCount);
    void Button1Click(QObject* Sender);
    void FormClose(QObject* Sender);
    void Button2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void FormCreate(QObject* Sender);

    // The components, in the order of declaration of the original layout.
    TDXDraw* DXDraw;
    TDXTimer* DXTimer;
    QPushButton* Button1;
    QFrame* Bevel1;
    QPushButton* Button2;
    QPushButton* Button3;

    // The current show, made afresh by each "Создать": empty until one succeeds. It plays by itself, with
    // a player, under AutoPlay.
    std::unique_ptr<TShow> Show;
    // The show's line manager and its player, or null.
    TKelvraLines* Lines() { return Show ? &Show->Lines() : nullptr; }
    const TKelvraLines* Lines() const { return Show ? &Show->Lines() : nullptr; }
    TScenePlayer* Player() { return Show ? Show->Player() : nullptr; }
    const TScenePlayer* Player() const { return Show ? Show->Player() : nullptr; }
    // The script position: the next press of Button3 adds the scene's line LineIndex + 1.
    int32_t LineIndex = 0;
    // One line in the strip below the buttons, made with Watch or in a self-playing show: why the last
    // reload failed, or while paused the show's time and frame; or empty.
    QLabel* StatusText = nullptr;

    // The application's title: the window caption and the caption of every message box.
    static const QString Title;
    // The number of lines of the built-in scene.
    static constexpr int32_t ScriptLength = 7;

    const TScene& Scene() const { return FScene; }
    const TPlayOptions& Play() const { return FPlay; }

    // Reads the scene file and its font again: on success the new scene starts from its beginning, on
    // failure the old one goes on and StatusText and stderr say why. The watch calls it after a change.
    void ReloadScene();

    // The authoring keys of a self-playing show (none in the demonstration without options): P pauses
    // and goes on, the Right arrow draws one frame while paused, Home starts the show again. While paused
    // the status line tells the show's time and frame.
    void PauseClick();
    void StepClick();
    void RestartClick();
    bool Paused() const { return FPaused; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    // Runs a handler; an exception that leaves it is shown in a stop box, and the program goes on.
    template <class THandler> void Guarded(THandler&& Handler);
    // A button's handler, guarded; a press may start or clear lines, which assistive technology is told.
    template <class THandler> void Press(THandler&& Handler);
    void ShowException(const std::exception& Error);
    // A modal box with Text and OK, captioned with the title, in the window's font and with its icon.
    void ShowBox(QMessageBox::Icon Icon, const QString& Text);
    // Tells assistive technology the texts of the running lines, one a line, in the order of the list.
    void ShowRunningText();
    // Whether a frame could show anything new; while not, the frame timer idles.
    bool FramesNeeded() const;
    void AddScriptLine(int32_t Index);
    // Makes the status text and the watch that calls ReloadScene.
    void WatchScene();
    // Makes the status text, once, in the strip below the buttons.
    void MakeStatusText();
    // Makes the authoring keys' shortcuts.
    void MakeAuthoringKeys();
    // The status line: while paused the show's time and frame, else why the last reload failed, if it did.
    void ShowPlayStatus();
    // Makes the window a sign: hides the buttons, the bevel and the pointer, and lets Esc and Q end the
    // program.
    void MakeSign();
    // Whether a looping show has ended, so that the next frame starts it again.
    bool LoopDue() const;
    void ShowStatus(const QString& Text);
    // The size the canvas is shown at: its own, or smaller where the window would not fit the screen.
    QSize ShownArea() const;
    // Sizes the window around a drawing area shown at Area's size, as the built-in one around its own.
    void LayOut(QSize Area);
    // The window laid out for its canvas: around it, or on the whole screen as a sign.
    void Arrange();
    // A sign: the drawing area alone, scaled evenly to fit the window and centred in it on the scene's
    // background.
    void LayOutSign();

    TScene FScene;
    TPlayOptions FPlay;
    std::unique_ptr<TSceneWatch> FWatch;
    bool FPaused = false;
    QString FReloadProblem; // the status of the last reload, told again once a pause ends
    // Why "Создать" is pressed at the start of the next frame, if it is: the first frame of a self-playing
    // show (the drawing component has its device only once the window is shown), or a reload.
    enum class TPendingCreate { None, Start, Reload } FPendingCreate = TPendingCreate::None;
};
