#include "app/audiounits/ZVAUGenericView.h"

#include "framework/core/Strings.h"
#include "platform/units/Unit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

constexpr int refreshMilliseconds = 100;

bool isLogarithmic(const UnitParameter& parameter)
{
    return parameter.logarithmic && parameter.minimum > 0 && parameter.maximum > parameter.minimum;
}

int decimalsFor(const UnitParameter& parameter)
{
    if (parameter.integer)
        return 0;
    const double range = std::abs(double(parameter.maximum) - parameter.minimum);
    return range >= 100 ? 1 : range >= 1 ? 2 : 3;
}

} // namespace

ZVAUGenericView::ZVAUGenericView(Unit& unit, QWidget* parent)
    : QWidget(parent)
    , unit_(unit)
{
    setObjectName("genericView");
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    for (int index = 0; index < int(unit.parameters().size()); ++index)
        addControl(index);
    if (unit.parameters().empty())
        form->addRow(new QLabel(localized("This effect has no settings.")));

    showValues();
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ZVAUGenericView::showValues);
    timer->start(refreshMilliseconds);
}

int ZVAUGenericView::sliderPosition(const UnitParameter& parameter, float value, int steps)
{
    const double low = parameter.minimum;
    const double high = parameter.maximum;
    if (!(high > low))
        return 0;
    value = std::clamp(value, parameter.minimum, parameter.maximum);
    const double fraction = isLogarithmic(parameter) ? std::log(value / low) / std::log(high / low)
                                                     : (value - low) / (high - low);
    return int(std::lround(fraction * steps));
}

float ZVAUGenericView::sliderValue(const UnitParameter& parameter, int position, int steps)
{
    const double fraction = std::clamp(double(position) / steps, 0.0, 1.0);
    const double low = parameter.minimum;
    const double high = parameter.maximum;
    double value =
        isLogarithmic(parameter) ? low * std::pow(high / low, fraction) : low + fraction * (high - low);
    if (parameter.integer)
        value = std::round(value);
    return float(std::clamp(value, low, high));
}

QString ZVAUGenericView::valueText(const UnitParameter& parameter, float value)
{
    for (const UnitScalePoint& point : parameter.scalePoints) {
        if (point.value == value && !point.label.isEmpty())
            return point.label;
    }
    const QString number = QString::number(value, 'f', decimalsFor(parameter));
    return parameter.unit.isEmpty() ? number : number + ' ' + parameter.unit;
}

void ZVAUGenericView::addControl(int index)
{
    const UnitParameter& parameter = unit_.parameters()[index];
    auto* form = static_cast<QFormLayout*>(layout());
    const QString label = parameter.name.isEmpty() ? parameter.symbol : parameter.name;

    if (parameter.output) {
        auto* shown = new QLabel;
        shown->setAccessibleName(label);
        form->addRow(label + ':', shown);
        followers_.push_back([this, index, shown, &parameter] {
            shown->setText(valueText(parameter, unit_.parameterValue(index)));
        });
        return;
    }

    if (parameter.toggled) {
        auto* box = new QCheckBox(label);
        box->setObjectName(parameter.symbol);
        form->addRow(box);
        connect(box, &QCheckBox::toggled, this, [this, index, &parameter](bool on) {
            unit_.setParameterValue(index, on ? parameter.maximum : parameter.minimum);
        });
        followers_.push_back([this, index, box, &parameter] {
            const QSignalBlocker quiet(box);
            box->setChecked(unit_.parameterValue(index) > parameter.minimum);
        });
        return;
    }

    if (parameter.enumeration && !parameter.scalePoints.empty()) {
        auto* choice = new QComboBox;
        choice->setObjectName(parameter.symbol);
        choice->setAccessibleName(label);
        for (const UnitScalePoint& point : parameter.scalePoints)
            choice->addItem(point.label.isEmpty() ? QString::number(point.value) : point.label, point.value);
        form->addRow(label + ':', choice);
        connect(choice, &QComboBox::activated, this, [this, index, choice](int item) {
            unit_.setParameterValue(index, choice->itemData(item).toFloat());
        });
        followers_.push_back([this, index, choice] {
            if (choice->view()->isVisible())
                return;
            const QSignalBlocker quiet(choice);
            const float value = unit_.parameterValue(index);
            int nearest = 0;
            for (int item = 1; item < choice->count(); ++item) {
                if (std::abs(choice->itemData(item).toFloat() - value)
                    < std::abs(choice->itemData(nearest).toFloat() - value))
                    nearest = item;
            }
            choice->setCurrentIndex(nearest);
        });
        return;
    }

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(parameter.symbol);
    slider->setAccessibleName(label);
    slider->setRange(0, sliderSteps);
    slider->setMinimumWidth(160);
    auto* field = new QDoubleSpinBox;
    field->setAccessibleName(label);
    field->setDecimals(decimalsFor(parameter));
    field->setRange(parameter.minimum, parameter.maximum);
    field->setSingleStep(parameter.integer ? 1 : (double(parameter.maximum) - parameter.minimum) / 100);
    field->setKeyboardTracking(false);
    if (!parameter.unit.isEmpty())
        field->setSuffix(' ' + parameter.unit);
    auto* row = new QHBoxLayout;
    row->addWidget(slider, 1);
    row->addWidget(field);
    form->addRow(label + ':', row);

    connect(slider, &QSlider::valueChanged, this, [this, index, field, &parameter](int position) {
        const float value = sliderValue(parameter, position, sliderSteps);
        unit_.setParameterValue(index, value);
        const QSignalBlocker quiet(field);
        field->setValue(value);
    });
    connect(field, &QDoubleSpinBox::valueChanged, this, [this, index, slider, &parameter](double value) {
        unit_.setParameterValue(index, float(value));
        const QSignalBlocker quiet(slider);
        slider->setValue(sliderPosition(parameter, float(value), sliderSteps));
    });
    followers_.push_back([this, index, slider, field, &parameter] {
        if (slider->isSliderDown() || field->hasFocus())
            return;
        const float value = unit_.parameterValue(index);
        const QSignalBlocker quietSlider(slider);
        const QSignalBlocker quietField(field);
        slider->setValue(sliderPosition(parameter, value, sliderSteps));
        field->setValue(value);
    });
}

void ZVAUGenericView::showValues()
{
    for (const auto& follow : followers_)
        follow();
}
