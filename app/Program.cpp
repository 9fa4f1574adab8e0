// Program start: the application object, the main window and the message loop.
#include "Main.h"

#include <QApplication> // the application object and its message loop

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QApplication::setApplicationDisplayName(TForm1::Title);
    // The Wayland app id: the compositor finds the menu entry's name and icon by it.
    QApplication::setDesktopFileName(QStringLiteral(KELVRA_APP_ID));
    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
