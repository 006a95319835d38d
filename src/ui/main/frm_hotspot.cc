/*
 * Draws a button that is just its picture, or nothing when the picture is null, with the style's
 * focus frame on top while it has the focus. Enter and move events both go through
 * usePointingHand: once setCursor has succeeded, Qt sets WA_SetCursor and later calls return at
 * once, while a failed load is tried again at the next event.
 */
#include "ui/main/frm_hotspot.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>

#include "ui/main/frm_look.h"

namespace qm::ui {

FrmHotspot::FrmHotspot(const QString& objectName, const QString& accessibleName, QWidget* parent,
                       QPixmap picture)
    : QAbstractButton(parent), picture_(std::move(picture)) {
    setObjectName(objectName);
    setAccessibleName(accessibleName);
    setToolTip(QString());
    // Focus comes by Tab, not by a click, so clicking the picture leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
}

void FrmHotspot::usePointingHand() {
    // When our icon can't be loaded the pointer stays as it is.
    if (testAttribute(Qt::WA_SetCursor)) return;
    if (const auto hand = pointingHand()) setCursor(*hand);
}

void FrmHotspot::enterEvent(QEnterEvent* e) {
    usePointingHand();
    QAbstractButton::enterEvent(e);
}

void FrmHotspot::mouseMoveEvent(QMouseEvent* e) {
    usePointingHand();
    QAbstractButton::mouseMoveEvent(e);
}

void FrmHotspot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!picture_.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), picture_);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

}  // namespace qm::ui
