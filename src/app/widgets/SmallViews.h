#pragma once

#include "framework/ui/ZVView.h"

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
