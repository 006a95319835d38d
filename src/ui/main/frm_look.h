#pragma once
// The windows' shared look: pixel places at 96 dots per inch scaled for the
// screen, the fonts with their fallbacks, the colours, and our own pictures.
#include <QtGui/QColor>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

#include <optional>

class QWidget;
class QString;

namespace qm::ui {

// Places and sizes are given at 96 dots per inch; Scale turns them into pixels
// for the widget's screen.
class Scale {
  public:
    explicit Scale(const QWidget& w);
    explicit Scale(double factor) : f_(factor) {}
    int operator()(int px) const;
    double factor() const { return f_; }
    // Sets w's geometry from a place at 96 dots per inch.
    void place(QWidget& w, int left, int top, int width, int height) const;

  private:
    double f_;
};

// "Papyrus" where it is installed, else a decorative or plain face.
QFont papyrusFont(bool bold, bool italic);
// "MS Sans Serif" where it is installed, else a plain sans-serif face.
QFont msSansSerifFont(bool bold);

// The system's highlight colour (the frames and the headings).
QColor highlightColour();
// The Windows default scroll-bar colour, which the buttons' background follows;
// the toolkit has no scroll-bar colour of its own.
QColor scrollBarColour();

inline const QColor kBlue{0x00, 0x00, 0xFF};       // the statistics
inline const QColor kLightBlue{0x80, 0x80, 0xFF};  // lblExtensions
inline const QColor kBlueViolet{128, 128, 255};    // the options window's labels
inline const QColor kListBlue{192, 192, 255};      // the extension controls

// Sets the text colour of a label, field or button.
void setTextColour(QWidget& w, const QColor& c);
// Sets the background colour of a field, list or button.
void setBackground(QWidget& w, const QColor& c);

// One of our pictures from the resources (":/quillmask/<name>.png"), null when
// missing; the drawing at twice the size when it is shown larger than drawn.
QPixmap picture(const QString& name, double pixelsPerPoint = 1.0);
// The pointing hand made from the program's own icon; none when it can't be loaded.
std::optional<QCursor> pointingHand();
// The program's icon at every size it comes in.
QIcon programIcon();

}  // namespace qm::ui
