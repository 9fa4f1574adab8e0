// Program start: the command line, the application object, the main window and the message loop.
#include "CommandLine.h"
#include "Main.h"

#include <QApplication> // the application object and its message loop
#include <QScreen>      // the whole screen, for a sign
#include <QStringList>  // the arguments, for the command line
#include <QtGlobal>     // qInstallMessageHandler, to hear of a window system that cannot be reached

#include <cstdlib>  // std::getenv of the display's variables, std::_Exit
#include <iostream> // what the command line prints when the program ends at once
#include <string>   // the message of a missing display, and the places of Qt's messages held back
#include <vector>   // Qt's messages held back while the application object starts

namespace {

// Qt ends a program whose window system cannot be reached with a fatal message and abort(): a core
// dump and advice to reinstall. While the application object starts, such a message ends the program
// instead with status 1 and what a user can do about it. Qt's other messages of that time are held back:
// before the fatal one its plugins warn in their own words that they could not connect or load, which
// the one message says better; once the object stands, they are Qt's to print.
QtMessageHandler QtHandler = nullptr;

struct THeldMessage {
    QtMsgType Type;
    std::string File, Function, Category; // copied: a plugin that failed to load takes its strings away
    int Line;
    QString Message;
};
std::vector<THeldMessage> Held;

void PrintHeld() {
    const auto Text = [](const std::string& S) { return S.empty() ? nullptr : S.c_str(); };
    for (const THeldMessage& M : Held)
        QtHandler(M.Type, QMessageLogContext(Text(M.File), M.Line, Text(M.Function), Text(M.Category)),
                  M.Message);
    Held.clear();
}

std::string Variable(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value && *Value ? std::string("\"") + Value + "\"" : "not set";
}

void NoDisplay(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Type != QtFatalMsg) {
        const auto Text = [](const char* S) { return std::string(S ? S : ""); };
        Held.push_back({Type, Text(Context.file), Text(Context.function), Text(Context.category),
                        Context.line, Message});
        return;
    }
    std::cerr << "kelvra-demo: error: no display to open the window on (DISPLAY is " << Variable("DISPLAY")
              << ", WAYLAND_DISPLAY is " << Variable("WAYLAND_DISPLAY")
              << "): run it in an X11 or Wayland session, set DISPLAY or WAYLAND_DISPLAY to a running one, "
                 "or try it without a display with -platform offscreen\n"
              << std::flush;
    std::_Exit(1);
}

} // namespace

int main(int argc, char** argv) {
    // Read before the application object, which needs a display: --help and a bad scene do not.
    QStringList Arguments;
    for (int I = 0; I < argc; ++I) Arguments << QString::fromLocal8Bit(argv[I]);
    TProgramStart Start = ReadCommandLine(Arguments);
    if (Start.ExitStatus) {
        (*Start.ExitStatus == 0 ? std::cout : std::cerr) << Start.Output << std::flush;
        return *Start.ExitStatus;
    }

    QtHandler = qInstallMessageHandler(NoDisplay);
    QApplication Application(argc, argv);
    qInstallMessageHandler(QtHandler);
    PrintHeld();
    QApplication::setApplicationDisplayName(TForm1::Title);
    // The Wayland app id: the compositor finds the menu entry's name and icon by it.
    QApplication::setDesktopFileName(QStringLiteral(KELVRA_APP_ID));
    TForm1 Form1(std::move(Start.Scene), std::move(Start.Play));
    if (Form1.Play().FullScreen) {
        // Without a window manager to carry out the full-screen state, the window takes the screen itself.
        if (const QScreen* Screen = Form1.screen()) Form1.setGeometry(Screen->geometry());
        Form1.showFullScreen();
    } else {
        Form1.show();
    }
    return QApplication::exec();
}
