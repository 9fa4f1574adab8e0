// Program start: the command line, the application object, the main window and the message loop.
#include "CommandLine.h"
#include "Main.h"

#include <QApplication> // the application object and its message loop
#include <QStringList>  // the arguments, for the command line

#include <iostream> // what the command line prints when the program ends at once

int main(int argc, char** argv) {
    // Read before the application object, which needs a display: --help and a bad scene do not.
    QStringList Arguments;
    for (int I = 0; I < argc; ++I) Arguments << QString::fromLocal8Bit(argv[I]);
    TProgramStart Start = ReadCommandLine(Arguments);
    if (Start.ExitStatus) {
        (*Start.ExitStatus == 0 ? std::cout : std::cerr) << Start.Output << std::flush;
        return *Start.ExitStatus;
    }

    QApplication Application(argc, argv);
    QApplication::setApplicationDisplayName(TForm1::Title);
    // The Wayland app id: the compositor finds the menu entry's name and icon by it.
    QApplication::setDesktopFileName(QStringLiteral(KELVRA_APP_ID));
    TForm1 Form1(std::move(Start.Scene), std::move(Start.Play));
    Form1.show();
    return QApplication::exec();
}
