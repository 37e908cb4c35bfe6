#pragma once

#include <QFrame>

/// A small pop-up frame that closes, and deletes itself, on Escape or a click outside it.
/// Give it a layout, then show it.
class Popover : public QFrame {
public:
    explicit Popover(QWidget* anchor);

    /// Shows it beside a rectangle of the anchor: below, or above where the screen ends.
    void showRelativeTo(const QRect& rect);
};
