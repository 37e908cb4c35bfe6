#pragma once

#include <QToolButton>

// Icons are names of files in resources/icons, drawn in the text colour of the moment, so they follow a
// change between the light and the dark palette at the next redraw. Tool tips are keys of the string
// table, and serve as the accessible names too.

/// A flat button with an icon; without one it can show an arrow (`setArrowType`).
class ZVImageButton : public QToolButton {
public:
    ZVImageButton(const QString& icon, const QString& toolTip, QWidget* parent = nullptr);

    void setImage(const QString& icon);
};

/// One with a plus, which opens the menu that `setMenu` gives it.
class ZVMenuButton final : public ZVImageButton {
public:
    explicit ZVMenuButton(const QString& toolTip, QWidget* parent = nullptr);
};

/// The same with an up and a down arrow, for a menu of choices.
class ZVArrowButton final : public ZVImageButton {
public:
    explicit ZVArrowButton(const QString& toolTip, QWidget* parent = nullptr);
};

/// Held down, the button repeats its click after the delay and then at every interval, while the pointer
/// stays inside; released outside, it sends nothing.
void makeContinuous(QAbstractButton& button, double delaySeconds, double intervalSeconds);
