#pragma once
// A picture that acts as a button: transparent over a drawing (imList,
// imOpties) or showing its own picture (imOptionsToFolder). It takes the
// keyboard focus like a button, so it can be reached without a mouse, and
// shows the pointing hand while the mouse is over it.
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>

namespace qm::ui {

class FrmHotspot : public QAbstractButton {
    Q_OBJECT
  public:
    // accessibleName says what a click opens; picture may be null (transparent).
    FrmHotspot(const QString& objectName, const QString& accessibleName, QWidget* parent,
               QPixmap picture = {});

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

  private:
    void usePointingHand();
    QPixmap picture_;
};

}  // namespace qm::ui
