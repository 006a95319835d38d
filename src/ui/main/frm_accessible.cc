/*
 * Gives two window classes their accessible role through a factory that Qt asks by class name; a
 * null answer leaves the object to Qt's other handling.
 */
#include "ui/main/frm_accessible.h"

#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QWidget>

namespace qm::ui {
namespace {

QAccessibleInterface* windowRoles(const QString& className, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w == nullptr || !w->isWindow()) return nullptr;
    if (className == QLatin1String("qm::ui::FrmQuillmask"))
        return new QAccessibleWidget(w, QAccessible::Window);
    if (className == QLatin1String("qm::ui::FrmOpties"))
        return new QAccessibleWidget(w, QAccessible::Dialog);
    return nullptr;
}

}  // namespace

void installAccessibleRoles() {
    // A static's initializer runs once, so repeated calls install no second factory.
    static const bool once = (QAccessible::installFactory(windowRoles), true);
    (void)once;
}

}  // namespace qm::ui
