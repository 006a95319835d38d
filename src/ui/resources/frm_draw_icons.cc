// quillmask-draw-icons: paints the program's pictures and writes them as PNG
// files into the given folder (src/ui/resources). The PNG files are kept in the
// repository; run this again after changing a drawing.
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRadialGradient>
#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Paints drawing, made in a w x h coordinate space, at the given scale.
bool save(const QString& folder, const QString& name, int w, int h, int scale,
          const Drawing& draw) {
    QImage image(w * scale, h * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    draw(p);
    p.end();
    const QString suffix = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
    const QString path = folder + "/" + name + suffix + ".png";
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The replacement list: an up and a down triangle, centred on (cx, cy).
void listSymbol(QPainter& p, qreal cx, qreal cy) {
    QLinearGradient fill(cx, cy - 18, cx, cy + 18);
    fill.setColorAt(0, QColor(120, 150, 255));
    fill.setColorAt(1, QColor(40, 70, 200));
    p.setBrush(fill);
    p.setPen(QPen(QColor(20, 35, 110), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF up[] = {{cx, cy - 17}, {cx - 12, cy - 2.5}, {cx + 12, cy - 2.5}};
    const QPointF down[] = {{cx - 12, cy + 2.5}, {cx + 12, cy + 2.5}, {cx, cy + 17}};
    p.drawPolygon(up, 3);
    p.drawPolygon(down, 3);
}

// The options: a gear wheel with eight teeth, centred on (cx, cy).
void gearWheel(QPainter& p, qreal cx, qreal cy, qreal outer) {
    const int teeth = 8;
    const qreal inner = outer * 0.74;
    QPainterPath gear;
    for (int i = 0; i < teeth * 4; ++i) {
        // Each tooth: two points on the outer circle, two on the inner one.
        const qreal a = (i / qreal(teeth * 4)) * 2 * M_PI - M_PI / 2 + M_PI / (teeth * 4);
        const qreal r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        const QPointF pt(cx + r * qCos(a), cy + r * qSin(a));
        if (i == 0)
            gear.moveTo(pt);
        else
            gear.lineTo(pt);
    }
    gear.closeSubpath();
    gear.addEllipse(QPointF(cx, cy), outer * 0.30, outer * 0.30);
    gear.setFillRule(Qt::OddEvenFill);
    QRadialGradient fill(cx - outer * 0.3, cy - outer * 0.3, outer * 1.6);
    fill.setColorAt(0, QColor(200, 205, 215));
    fill.setColorAt(1, QColor(90, 98, 112));
    p.setBrush(fill);
    p.setPen(QPen(QColor(45, 50, 60), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(gear);
}

// Image1: the list symbol over imList (8, 8, 41, 41) and the gear over imOpties
// (64, 8, 41, 41), in the picture's own 106 x 54 space.
void image1(QPainter& p) {
    listSymbol(p, 28.5, 28.5);
    gearWheel(p, 84.5, 28.5, 18);
}

// A pointing hand, 32 x 32, the tip of the index finger at (10, 1).
void pointingHand(QPainter& p) {
    QPainterPath hand;
    hand.addRoundedRect(QRectF(7.5, 0.5, 5, 17), 2.5, 2.5);    // index finger
    hand.addRoundedRect(QRectF(12, 9.5, 5, 10), 2.5, 2.5);     // middle finger
    hand.addRoundedRect(QRectF(16.5, 10.5, 5, 10), 2.5, 2.5);  // ring finger
    hand.addRoundedRect(QRectF(21, 12, 4.5, 9), 2.2, 2.2);     // little finger
    hand.addRoundedRect(QRectF(7.5, 14, 18, 16.5), 4, 4);      // palm
    QPainterPath thumb;
    thumb.addRoundedRect(QRectF(-4, -2.5, 10, 5), 2.5, 2.5);
    QTransform t;
    t.translate(5.5, 19);
    t.rotate(50);
    hand = hand.united(t.map(thumb)).simplified();
    p.setBrush(Qt::white);
    p.setPen(QPen(Qt::black, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hand);
    // The finger lines.
    p.setPen(QPen(Qt::black, 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.2, 14.5), QPointF(12.2, 18));
    p.drawLine(QPointF(16.8, 15), QPointF(16.8, 19));
    p.drawLine(QPointF(21.2, 16), QPointF(21.2, 19.5));
}

// imOptionsToFolder, 49 x 54: a folder with the settings file sticking out.
void settingsFolder(QPainter& p) {
    QPainterPath back;
    back.moveTo(4, 12);
    back.lineTo(17, 12);
    back.lineTo(21, 16);
    back.lineTo(45, 16);
    back.lineTo(45, 46);
    back.lineTo(4, 46);
    back.closeSubpath();
    p.setPen(QPen(QColor(130, 95, 20), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(225, 175, 60));
    p.drawPath(back);

    // The sheet, with a few lines of text and a folded corner.
    QPainterPath sheet;
    sheet.moveTo(11, 6);
    sheet.lineTo(32, 6);
    sheet.lineTo(38, 12);
    sheet.lineTo(38, 40);
    sheet.lineTo(11, 40);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(80, 80, 90), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.drawLine(QPointF(32, 6), QPointF(32, 12));
    p.drawLine(QPointF(32, 12), QPointF(38, 12));
    p.setPen(QPen(QColor(60, 90, 200), 1.4, Qt::SolidLine, Qt::RoundCap));
    for (qreal y : {14.0, 18.0, 22.0, 26.0})
        p.drawLine(QPointF(15, y), QPointF(y < 15 ? 29 : 34, y));

    // The folder's front.
    QPainterPath front;
    front.moveTo(2, 24);
    front.lineTo(47, 24);
    front.lineTo(44, 48);
    front.lineTo(5, 48);
    front.closeSubpath();
    QLinearGradient fill(0, 24, 0, 48);
    fill.setColorAt(0, QColor(255, 215, 110));
    fill.setColorAt(1, QColor(235, 180, 60));
    p.setPen(QPen(QColor(130, 95, 20), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(front);
}

// The drop-down button's picture, 9 x 6: a small down arrow.
void dropDownArrow(QPainter& p) {
    const QPointF arrow[] = {{0.5, 0.5}, {8.5, 0.5}, {4.5, 5.5}};
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(arrow, 3);
}

// The program's icon, 64 x 64: a quill over a blue tile.
void programIcon(QPainter& p) {
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(110, 130, 255));
    tile.setColorAt(1, QColor(40, 55, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    QPainterPath feather;
    feather.moveTo(14, 52);
    feather.cubicTo(22, 34, 36, 16, 54, 8);
    feather.cubicTo(50, 22, 40, 38, 20, 48);
    feather.closeSubpath();
    p.setBrush(QColor(250, 250, 255));
    p.setPen(QPen(QColor(30, 35, 90), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(feather);
    p.setPen(QPen(QColor(30, 35, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 58), QPointF(44, 20));
    // The ink line the quill leaves.
    p.setPen(QPen(QColor(255, 220, 90), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 58), QPointF(30, 58));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmask-draw-icons FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (int scale : {1, 2}) {
        ok = save(folder, "image1", 106, 54, scale, image1) && ok;
        ok = save(folder, "options_folder", 49, 54, scale, settingsFolder) && ok;
        ok = save(folder, "drop_down", 9, 6, scale, dropDownArrow) && ok;
    }
    ok = save(folder, "pointer", 32, 32, 1, pointingHand) && ok;
    ok = save(folder, "pointer", 32, 32, 2, pointingHand) && ok;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString name = QStringLiteral("quillmask-%1").arg(size);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        programIcon(p);
        p.end();
        ok = image.save(folder + "/" + name + ".png", "PNG") && ok;
    }
    return ok ? 0 : 1;
}
