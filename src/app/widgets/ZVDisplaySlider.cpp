#include "app/widgets/ZVDisplaySlider.h"

#include <cmath>

namespace {

constexpr int steps = 10'000;
constexpr int lingerAfterDragMilliseconds = 50;
constexpr int lingerAfterKeyMilliseconds = 700;

} // namespace

ZVDisplaySlider::ZVDisplaySlider(double minimum, double maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
    , minimum_(minimum)
    , maximum_(maximum)
{
    setRange(0, steps);
    setSingleStep(steps / 100);
    setPageStep(steps / 10);

    lingering_.setSingleShot(true);
    connect(&lingering_, &QTimer::timeout, this, &ZVDisplaySlider::stop);
    connect(this, &QSlider::sliderPressed, this, &ZVDisplaySlider::displayValue);
    connect(this, &QSlider::sliderReleased, this, [this] { lingering_.start(lingerAfterDragMilliseconds); });
    connect(this, &QSlider::actionTriggered, this, [this] {
        displayValue();
        emit valueEdited(doubleValue());
    });
}

double ZVDisplaySlider::doubleValue() const
{
    return std::lerp(minimum_, maximum_, double(sliderPosition()) / steps);
}

void ZVDisplaySlider::setDoubleValue(double value)
{
    setValue(qRound(qBound(0.0, (value - minimum_) / (maximum_ - minimum_), 1.0) * steps));
}

QString ZVDisplaySlider::stringForValue(double value)
{
    const double amount = std::exp(value);
    if (amount < 1000)
        return QString::number(amount, 'f', amount < 0.3 ? 2 : amount < 100 ? 1 : 0);
    return QString::number(amount / 1000, 'f', amount < 10'000 ? 1 : 0) + 'k';
}

void ZVDisplaySlider::displayValue()
{
    if (!displayer_)
        displayer_.emplace(this);
    const int x = 4 + (width() - 8) * sliderPosition() / steps;
    displayer_->setLocation({x, displayLocation_ == DisplayLocation::Above ? -9 : height() + 29});
    displayer_->setValue(displayBlock_(doubleValue()));

    if (isSliderDown())
        lingering_.stop();
    else
        lingering_.start(lingerAfterKeyMilliseconds);
}
