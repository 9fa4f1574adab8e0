// The demonstration window: drawing area, frame loop, three buttons and the scene they walk through.
#pragma once

#include "effects/KelvraUnit.h" // the line manager the window drives
#include "platform/DXDraw.h"    // the drawing component
#include "platform/DXTimer.h"   // the frame timer
#include "scene/Scene.h"        // the lines the buttons add, and the frame loop

#include <QFrame>      // Bevel1, the sunken frame around the drawing area
#include <QMessageBox> // the kinds of box the window shows
#include <QPushButton> // the three buttons
#include <QWidget>     // the window itself

#include <exception> // what a handler lets escape
#include <memory>    // owns the line manager

class TForm1 final : public QWidget {
    Q_OBJECT
public:
    // The window of the built-in seven-line scene.
    explicit TForm1(QWidget* Parent = nullptr);
    // The window of another scene: the buttons walk through its lines.
    explicit TForm1(TScene Scene, QWidget* Parent = nullptr);
    ~TForm1() override;

    // The frame: fill, one Update of the lines, present.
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

    // The current line manager: empty until "Создать" succeeds.
    std::unique_ptr<TKelvraLines> Lines;
    // The script position: the next press of Button3 adds the scene's line LineIndex + 1.
    int32_t LineIndex = 0;

    // The application's title: the window caption and the caption of every message box.
    static const QString Title;
    // The number of lines of the built-in scene.
    static constexpr int32_t ScriptLength = 7;

    const TScene& Scene() const { return FScene; }

protected:
    void closeEvent(QCloseEvent* Event) override;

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

    TScene FScene;
};
