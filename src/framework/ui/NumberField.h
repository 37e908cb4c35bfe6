#pragma once

#include "framework/ui/Bindings.h"

#include <QWidget>

class QDoubleSpinBox;
class QLabel;
class QSlider;

/// How a number is shown. The range is that of the shown number.
struct NumberStyle {
    enum class Slider { None, Linear, Logarithmic };

    double minimum = 0;
    double maximum = 100;
    int decimals = 0;
    /// A key of the string table, such as "ms".
    QString unit;
    /// For a number that is tuned by ear.
    Slider slider = Slider::None;

    /// Where the stored number is not the shown one, as with a gain in decibels.
    std::function<double(double)> toShown;
    std::function<double(double)> toStored;
};

/// A bound number with its unit and, if wanted, a slider.
class NumberField final : public QWidget {
    Q_OBJECT

public:
    NumberField(BoundValues& values, QString key, NumberStyle style, const QString& accessibleName);

    /// Shows the same stored number another way, such as in another unit.
    void setNumberStyle(NumberStyle style);

private:
    void showValue();
    void store(double shown);
    double shownAt(int sliderPosition) const;
    int sliderPositionOf(double shown) const;

    BoundValues& values_;
    QString key_;
    NumberStyle style_;
    QSlider* slider_;
    QDoubleSpinBox* field_;
    QLabel* unit_;
};
