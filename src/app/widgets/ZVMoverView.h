#pragma once

#include <QWidget>

/// The narrow strip beside the overview, with its title and the grip that sets the overview's height.
/// It is as high as the overview.
class ZVMoverView final : public QWidget {
    Q_OBJECT

public:
    explicit ZVMoverView(QWidget* parent = nullptr);

signals:
    /// From 70 to 200 points.
    void resizeTo(int height);

private:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    int previousLocation_ = 0;
    int oldSize_ = 0;
    int previousSize_ = 0;
};
