#pragma once

#include "app/widgets/ZVValueDisplayer.h"

#include <QSlider>
#include <QTimer>

#include <functional>
#include <optional>

/// A horizontal slider of real values, which shows its value beside the thumb while the person moves it.
class ZVDisplaySlider final : public QSlider {
    Q_OBJECT

public:
    enum class DisplayLocation { Above, Below };

    ZVDisplaySlider(double minimum, double maximum, QWidget* parent = nullptr);

    double doubleValue() const;
    void setDoubleValue(double value);

    /// Turns a value into the label's text; `stringForValue` at first.
    void setDisplayBlock(std::function<QString(double)> block) { displayBlock_ = std::move(block); }

    /// Takes the label away.
    void stop() { displayer_.reset(); }

    /// For a value that is a natural logarithm: "0.20", "250", "2.5k".
    static QString stringForValue(double value);

signals:
    /// By the person, with the mouse or the keyboard; never by `setDoubleValue`.
    void valueEdited(double value);

private:
    void displayValue();

    double minimum_;
    double maximum_;
    std::function<QString(double)> displayBlock_ = stringForValue;
    DisplayLocation displayLocation_ = DisplayLocation::Above;
    std::optional<ZVValueDisplayer> displayer_;
    QTimer lingering_;
};
