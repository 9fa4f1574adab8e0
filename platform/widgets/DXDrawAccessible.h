// What assistive technology sees of the drawing component: an animation named by the text it shows.
#pragma once

#include "DXDraw.h" // the component described

#include <QAccessibleWidget> // the interface that Qt's accessibility bridge reads
#include <QString>           // the text shown

// The pixels say nothing to a screen reader: the interface's name is the text the component draws, which
// its owner tells it, since only the owner knows what it draws.
class TDXDrawAccessible final : public QAccessibleWidget {
public:
    explicit TDXDrawAccessible(TDXDraw* DXDraw);
    QString text(QAccessible::Text Kind) const override;

    // Makes Qt describe every drawing component by this interface. Once per program, before the first
    // component is made, so that no generic interface is cached for one.
    static void Install();
    // Tells assistive technology that DXDraw shows Text now; sends a name change only when Text differs
    // from what it showed before.
    static void SetShownText(TDXDraw& DXDraw, const QString& Text);

private:
    QString FShownText;
};
