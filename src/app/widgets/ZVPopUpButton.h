#pragma once

#include <QPointer>
#include <QTimer>
#include <QToolButton>

class QMenu;

/// A button that acts when clicked and, when held still for half a second, opens its menu instead.
/// Moving the mouse before then keeps the menu shut for that press. Main thread.
class ZVPopUpButton final : public QToolButton {
    Q_OBJECT

public:
    static constexpr int holdMilliseconds = 500;

    explicit ZVPopUpButton(QWidget* parent = nullptr);

    /// Not owned.
    void setPopUpMenu(QMenu* menu) { popUpMenu_ = menu; }
    void showMenu();

signals:
    /// A click released inside the button, or Space on it.
    void action();

private:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QPointer<QMenu> popUpMenu_;
    QTimer hold_;
    bool tracking_ = false;
};
