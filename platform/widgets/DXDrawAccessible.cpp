// The drawing component's accessible interface and the factory that gives it to Qt.
#include "DXDrawAccessible.h"

#include <QAccessible> // the factory table and the change events

#include <cassert> // the component is described by this interface only

namespace {

QAccessibleInterface* MakeInterface(const QString&, QObject* Object) {
    auto* DXDraw = qobject_cast<TDXDraw*>(Object);
    return DXDraw ? new TDXDrawAccessible(DXDraw) : nullptr;
}

} // namespace

// An animation rather than static text: the letters move, and what the name says is their final text.
TDXDrawAccessible::TDXDrawAccessible(TDXDraw* DXDraw) : QAccessibleWidget(DXDraw, QAccessible::Animation) {}

QString TDXDrawAccessible::text(QAccessible::Text Kind) const {
    return Kind == QAccessible::Name ? FShownText : QAccessibleWidget::text(Kind);
}

void TDXDrawAccessible::Install() {
    [[maybe_unused]] static const bool Installed = (QAccessible::installFactory(MakeInterface), true);
}

void TDXDrawAccessible::SetShownText(TDXDraw& DXDraw, const QString& Text) {
    // Qt keeps one interface per object, made by the factory at the first query and freed with the object.
    auto* Interface = dynamic_cast<TDXDrawAccessible*>(QAccessible::queryAccessibleInterface(&DXDraw));
    assert(Interface && "Install must run before the first drawing component is made");
    if (!Interface || Interface->FShownText == Text) return;
    Interface->FShownText = Text;
    QAccessibleEvent Event(&DXDraw, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&Event);
}
