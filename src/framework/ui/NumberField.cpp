#include "framework/ui/NumberField.h"

#include "framework/core/Strings.h"

#include <QBoxLayout>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QSlider>

#include <cmath>

namespace {

constexpr int sliderSteps = 1000;

/// Qt's own would put the old number back on Return and let the dialog close with it.
class StrictSpinBox final : public QDoubleSpinBox {
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool confirms = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (confirms && !hasAcceptableInput())
            selectAll();
        else
            QDoubleSpinBox::keyPressEvent(event);
    }
};

} // namespace

NumberField::NumberField(BoundValues& values, QString key, NumberStyle style, const QString& accessibleName)
    : values_(values)
    , key_(std::move(key))
    , slider_(new QSlider(Qt::Horizontal))
    , field_(new StrictSpinBox)
    , unit_(new QLabel)
{
    slider_->setRange(0, sliderSteps);
    slider_->setSingleStep(sliderSteps / 100);
    slider_->setPageStep(sliderSteps / 10);
    slider_->setMinimumWidth(180);
    slider_->setAccessibleName(accessibleName);

    field_->setAlignment(Qt::AlignRight);
    field_->setKeyboardTracking(false);
    field_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    field_->setMinimumWidth(fontMetrics().horizontalAdvance("-00000.00") + 24);
    field_->setAccessibleName(accessibleName);
    unit_->setMinimumWidth(fontMetrics().horizontalAdvance("kHz"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins({});
    row->addWidget(slider_, 1);
    row->addWidget(field_);
    row->addWidget(unit_);
    row->addStretch();
    setFocusProxy(field_);

    setNumberStyle(std::move(style));
    connect(&values_, &BoundValues::changed, this, &NumberField::showValue);
    connect(field_, &QDoubleSpinBox::valueChanged, this, &NumberField::store);
    connect(slider_, &QSlider::valueChanged, this,
            [this](int position) { field_->setValue(shownAt(position)); });
}

void NumberField::setNumberStyle(NumberStyle style)
{
    style_ = std::move(style);
    {
        const QSignalBlocker silently(field_);
        field_->setDecimals(style_.decimals);
        field_->setRange(style_.minimum, style_.maximum);
        field_->setSingleStep(style_.decimals > 0 && style_.maximum - style_.minimum <= 20 ? 0.1 : 1);
    }
    slider_->setVisible(style_.slider != NumberStyle::Slider::None);
    unit_->setText(localized(style_.unit));
    showValue();
}

void NumberField::showValue()
{
    const double stored = values_.value(key_).toDouble();
    const QSignalBlocker silentField(field_);
    const QSignalBlocker silentSlider(slider_);
    field_->setValue(style_.toShown ? style_.toShown(stored) : stored);

    // A slider that already gives this number stays where it is, or it could never creep to the next.
    const double halfDigit = std::pow(10.0, -style_.decimals) / 2;
    if (std::abs(shownAt(slider_->value()) - field_->value()) > halfDigit)
        slider_->setValue(sliderPositionOf(field_->value()));
}

void NumberField::store(double shown)
{
    if (style_.toStored)
        values_.setValue(key_, style_.toStored(shown));
    else
        values_.setValue(key_, style_.decimals == 0 ? QVariant(qRound64(shown)) : QVariant(shown));
}

double NumberField::shownAt(int sliderPosition) const
{
    const double fraction = double(sliderPosition) / sliderSteps;
    if (style_.slider == NumberStyle::Slider::Logarithmic)
        return style_.minimum * std::pow(style_.maximum / style_.minimum, fraction);
    return std::lerp(style_.minimum, style_.maximum, fraction);
}

int NumberField::sliderPositionOf(double shown) const
{
    const double fraction = style_.slider == NumberStyle::Slider::Logarithmic
                                ? std::log(shown / style_.minimum) / std::log(style_.maximum / style_.minimum)
                                : (shown - style_.minimum) / (style_.maximum - style_.minimum);
    return std::isfinite(fraction) ? qRound(fraction * sliderSteps) : 0;
}
