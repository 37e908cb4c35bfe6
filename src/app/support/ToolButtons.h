#pragma once

#include "framework/ui/Commands.h"

#include <QToolButton>

// Icons are names of files in resources/icons; tool tips are keys of the string table, and serve as the
// accessible names too.

/// A flat button with an icon, which follows the light and the dark palette.
class ZVImageButton : public QToolButton {
public:
    ZVImageButton(const QString& icon, const QString& toolTip, QWidget* parent = nullptr);

    void setImage(const QString& icon);
};

/// One that can repeat its click while it is held down and the pointer stays inside.
class ZVImageView final : public ZVImageButton {
public:
    using ZVImageButton::ZVImageButton;

    void setContinuous(double delaySeconds, double intervalSeconds);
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

/// A toolbar's button, which performs a command in its window and shows that command's icon and state.
class ZVToolbarItem final : public QToolButton {
public:
    ZVToolbarItem(const Command& command, const QString& toolTip, QWidget* parent = nullptr);

    void setImage(const QString& icon);
};
