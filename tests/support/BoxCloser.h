// Closes the modal message boxes that a window test opens, and records what each one showed.
#pragma once

#include <QFont>       // the fonts a box shows its text and button in
#include <QIcon>       // the box's window icon
#include <QMessageBox> // the boxes and their icons
#include <QString>     // what a box showed

#include <functional> // the action that opens boxes
#include <vector>     // the boxes seen

struct TBoxSeen {
    QMessageBox::Icon Icon;
    QString Title, Text;
    QFont TextFont, ButtonFont; // as the box's text label and its OK button resolve them
    QIcon WindowIcon;
};

// Runs Action and closes every modal box it opens, recording what each showed. While a box is open,
// WhileOpen runs once, before the box is closed.
std::vector<TBoxSeen> ClosingBoxes(const std::function<void()>& Action,
                                   const std::function<void()>& WhileOpen = {});
