#pragma once

#include <QWidget>

/// A view that is redrawn when its window becomes, or ceases to be, the active one.
class ZVView : public QWidget {
public:
    using QWidget::QWidget;

protected:
    virtual void changeKeyStatus() { update(); }

    bool event(QEvent* event) override;
};

/// The ground of a window that has a band for buttons or status along its bottom edge.
class ZVWindowBackground : public ZVView {
public:
    explicit ZVWindowBackground(int statusBarHeight = 20, QWidget* parent = nullptr);

    int statusBarHeight() const { return statusBarHeight_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int statusBarHeight_;
};

/// The text colour thinned out, for separators and shades that suit a light and a dark palette alike.
QColor faintTextColor(const QWidget& widget, float opacity);
