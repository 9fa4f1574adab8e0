// The closer of modal boxes: a timer that looks for the active modal box while the action runs.
#include "BoxCloser.h"

#include <QApplication> // the active modal widget
#include <QLabel>       // the box's text
#include <QPushButton>  // the box's OK button
#include <QTimer>       // looks for a box while the action waits in the box's own event loop

std::vector<TBoxSeen> ClosingBoxes(const std::function<void()>& Action,
                                   const std::function<void()>& WhileOpen) {
    std::vector<TBoxSeen> Seen;
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box) return;
        Closer.stop();
        const auto* Label = Box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        Seen.push_back({Box->icon(), Box->windowTitle(), Box->text(), Label ? Label->font() : QFont(),
                        Box->button(QMessageBox::Ok)->font(), Box->windowIcon()});
        if (WhileOpen) WhileOpen();
        Box->button(QMessageBox::Ok)->click();
        Closer.start();
    });
    Closer.start(5);
    Action();
    return Seen;
}
