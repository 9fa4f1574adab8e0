// Qt Gui for a tool without a window, which prints only its own messages.
#pragma once

#include <QGuiApplication> // the application the fonts and the painter need
#include <QString>         // the messages Qt prints
#include <QtGlobal>        // the message handler

// Starting up, Qt Gui looks for a file in the session's runtime folder while it chooses its platform, and
// warns on stderr when XDG_RUNTIME_DIR is unset (as for root, a service or CI): a tool run there would
// print it every time. The warning is dropped while the application starts, and only that one.
class TQuietGuiStart {
protected:
    TQuietGuiStart() { Previous() = qInstallMessageHandler(Filter); }
    void EndQuietStart() { qInstallMessageHandler(Previous()); }

private:
    static QtMessageHandler& Previous() {
        static QtMessageHandler Handler = nullptr;
        return Handler;
    }
    static void Filter(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
        if (Type == QtWarningMsg &&
            Message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
            return;
        Previous()(Type, Context, Message);
    }
};

// A QGuiApplication made behind TQuietGuiStart: the filter is in place before Qt Gui starts, since the
// bases are made in the order they are named, and gone once it has.
class THeadlessGuiApplication : private TQuietGuiStart, public QGuiApplication {
public:
    THeadlessGuiApplication(int& Argc, char** Argv) : QGuiApplication(Argc, Argv) { EndQuietStart(); }
};
