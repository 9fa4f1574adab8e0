// The demonstration window: drawing area, frame loop, three buttons and the seven-line script.
#pragma once

#include "effects/KelvraUnit.h" // the line manager the window drives
#include "platform/DXDraw.h"    // the drawing component
#include "platform/DXTimer.h"   // the frame timer

#include <QFrame>      // Bevel1, the sunken frame around the drawing area
#include <QPushButton> // the three buttons
#include <QWidget>     // the window itself

#include <array>     // the script's texts
#include <exception> // what a handler lets escape
#include <memory>    // owns the line manager
#include <string>    // Windows-1251 texts

class TForm1 final : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);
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
    // The script position: the next press of Button3 adds line LineIndex + 1.
    int32_t LineIndex = 0;

    // The application's title: the window caption and the caption of every message box.
    static const QString Title;
    static constexpr int32_t ScriptLength = 7;

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    // Runs a handler; an exception that leaves it is shown in a stop box, and the program goes on.
    template <class THandler> void Guarded(THandler&& Handler);
    void ShowException(const std::exception& Error);
    // Whether a frame could show anything new; while not, the frame timer idles.
    bool FramesNeeded() const;
    void AddScriptLine(int32_t Index);

    std::array<std::string, ScriptLength> FScriptTexts; // the script in Windows-1251
};
