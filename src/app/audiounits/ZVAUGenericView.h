#pragma once

#include <QWidget>

#include <functional>
#include <vector>

class Unit;
struct UnitParameter;

/// The controls of a plug-in that brings no view of its own, made from its parameters: switches,
/// lists, sliders on a linear or logarithmic scale with the number and its unit, and the values it
/// reports. It follows values that change elsewhere, such as when a preset is chosen. Main thread; the
/// unit must outlive it.
class ZVAUGenericView final : public QWidget {
    Q_OBJECT

public:
    explicit ZVAUGenericView(Unit& unit, QWidget* parent = nullptr);

    /// Where a slider of that many steps stands for a value, and back.
    static int sliderPosition(const UnitParameter& parameter, float value, int steps);
    static float sliderValue(const UnitParameter& parameter, int position, int steps);
    /// The value as the number field shows it, with the unit.
    static QString valueText(const UnitParameter& parameter, float value);

    static constexpr int sliderSteps = 1000;

private:
    void addControl(int index);
    void showValues();

    Unit& unit_;
    /// Shows the unit's present values in the controls that the person is not moving.
    std::vector<std::function<void()>> followers_;
};
