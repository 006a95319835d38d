/*
 * Turns places given at 96 dots per inch into screen pixels and supplies the fonts, colours and
 * pictures the windows draw with. The picture functions go through ensureResources before they
 * read a ":/quillmask/" path, because the resources of a static library can't be found until they
 * are registered.
 */
#include "ui/main/frm_look.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>

// The resources live in a static library: they are registered on first use.
static void registerResources() {
    // Q_INIT_RESOURCE can't be used inside a namespace, which is why this function stands outside
    // qm::ui.
    Q_INIT_RESOURCE(quillmask);
}

namespace qm::ui {

Scale::Scale(const QWidget& w) : f_(w.logicalDpiX() / 96.0) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(f_ > 0)) f_ = 1.0;
}

int Scale::operator()(int px) const {
    return int(std::lround(px * f_));
}

void Scale::place(QWidget& w, int left, int top, int width, int height) const {
    // Edges are scaled, not sizes, so that neighbours stay flush.
    const int l = (*this)(left);
    // At factor 1.5, left 1 and width 1 give the edges 2 and 3, so 1 pixel wide; scaling the width
    // by itself would give 2 and overlap the neighbour.
    const int t = (*this)(top);
    w.setGeometry(l, t, (*this)(left + width) - l, (*this)(top + height) - t);
}

namespace {

QFont withFamilies(const QStringList& families, QFont::StyleHint hint, double points, bool bold,
                   bool italic) {
    QFont f;
    f.setFamilies(families);
    f.setStyleHint(hint, QFont::PreferAntialias);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace

QFont papyrusFont(bool bold, bool italic) {
    return withFamilies({"Papyrus", "URW Chancery L", "Z003", "TeX Gyre Chorus", "DejaVu Serif"},
                        QFont::Fantasy, 9.75, bold, italic);
}

QFont msSansSerifFont(bool bold) {
    return withFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Arial", "Liberation Sans",
                         "Arimo", "Helvetica", "DejaVu Sans"},
                        QFont::SansSerif, 9.75, bold, false);
}

QColor highlightColour() {
    return QGuiApplication::palette().color(QPalette::Highlight);
}

QColor scrollBarColour() {
    return QColor(0xC8, 0xC8, 0xC8);
}

void setTextColour(QWidget& w, const QColor& c) {
    QPalette p = w.palette();
    // The Disabled group is left out, so a disabled control keeps its greyed text.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Active, role, c), p.setColor(QPalette::Inactive, role, c);
    w.setPalette(p);
}

void setBackground(QWidget& w, const QColor& c) {
    QPalette p = w.palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Button}) p.setColor(role, c);
    w.setPalette(p);
}

static void ensureResources() {
    // A local static is initialised once, at the first call, even when threads race for it.
    static const bool once = (registerResources(), true);
    (void)once;
}

QPixmap picture(const QString& name, double pixelsPerPoint) {
    ensureResources();
    if (pixelsPerPoint > 1.0) {
        // A missing @2x drawing gives a null pixmap, and the plain one below is used instead.
        QPixmap sharp(QStringLiteral(":/quillmask/%1@2x.png").arg(name));
        if (!sharp.isNull()) return sharp;
    }
    return QPixmap(QStringLiteral(":/quillmask/%1.png").arg(name));
}

std::optional<QCursor> pointingHand() {
    const QPixmap hand = picture(QStringLiteral("pointer"));
    if (hand.isNull()) return std::nullopt;
    return QCursor(hand, 10, 1);  // the tip of the index finger
}

QIcon programIcon() {
    ensureResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/quillmask/quillmask-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace qm::ui
