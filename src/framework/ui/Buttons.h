#pragma once

#include <QPushButton>

/// A push button with more room around its title.
class ZVWiderButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override { return QPushButton::sizeHint() + QSize(20, 0); }
};

/// A push button on a ground in the colour of the window, for use on a shaded band.
class ZVWhiteButton final : public QPushButton {
public:
    explicit ZVWhiteButton(const QString& title, QWidget* parent = nullptr);
};

/// A button that is only an icon, and lights up under the pointer.
class ZVHoverButton : public QAbstractButton {
    Q_OBJECT

public:
    ZVHoverButton(const QString& iconFamily, const QString& title, QWidget* parent = nullptr);

    /// The title is the tool tip and the accessible name.
    void setIconFamily(const QString& name, const QString& title);
    const QString& iconFamily() const { return imageIcon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString imageIcon_;
};
