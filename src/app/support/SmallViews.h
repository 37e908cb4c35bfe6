#pragma once

#include "framework/ui/ZVView.h"

#include <QLabel>
#include <QMainWindow>

/// The line, with an arrowhead at each end, at which what is being dragged will land.
class ZVSeparatorView final : public QWidget {
public:
    explicit ZVSeparatorView(QWidget* parent = nullptr);

private:
    void paintEvent(QPaintEvent* event) override;
};

/// The ground of a track's header. That of the current track stands out while its window is active.
class ZVTrackBackgroundView : public ZVView {
public:
    using ZVView::ZVView;

    void setCurrent(bool current);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool current_ = true;
};

/// A text that acts as a button.
class ZVClickTextField final : public QLabel {
    Q_OBJECT

public:
    explicit ZVClickTextField(QWidget* parent = nullptr);

signals:
    void clicked();

private:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

/// A window that gets a say on the keys that its focused view has no use for.
class ZVForwarderWindow : public QMainWindow {
public:
    using QMainWindow::QMainWindow;

protected:
    /// True takes the key.
    virtual bool processKeyDown(const QKeyEvent&) { return false; }

    void keyPressEvent(QKeyEvent* event) override;
};
