#include "app/widgets/ZVGenericScaleView.h"

#include "framework/core/Strings.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double verticalSpacing = 70;
constexpr double horizontalSpacing = 150;
constexpr double minorTickLength = 6;
constexpr double majorTickLength = 8;
constexpr double log2 = 0.30102999566398114;

std::pair<double, int> linearStep(double raw)
{
    const double unit = std::pow(10, std::floor(std::log10(raw)));
    if (2 * unit > raw)
        return {unit, 5};
    if (raw < 5 * unit)
        return {2 * unit, 2};
    return {5 * unit, 5};
}

/// In decades; at the finest, doublings within one.
double logarithmicStep(double raw)
{
    if (raw > 1)
        return std::floor(raw);
    if (raw >= 1.0 / 3)
        return double(float(1 / std::floor(1 / raw)));
    if (raw > log2)
        return log2;
    return log2 * double(float(1 / std::floor(double(float(log2 / raw)))));
}

} // namespace

std::optional<ScaleLayout> ScaleLayout::of(double minimum, double maximum, bool logarithmic, bool vertical,
                                           double length)
{
    if (!(maximum > minimum) || (logarithmic && !(minimum > 0)) || !(length > 0))
        return std::nullopt;
    const double low = logarithmic ? std::log10(minimum) : minimum;
    const double high = logarithmic ? std::log10(maximum) : maximum;
    const double raw = (high - low) / length * (vertical ? verticalSpacing : horizontalSpacing);

    ScaleLayout layout;
    if (logarithmic)
        layout.step = logarithmicStep(raw);
    else
        std::tie(layout.step, layout.subdivisions) = linearStep(raw);
    // A length of a point or so would otherwise ask for countless ticks.
    constexpr int mostMajors = 10'000;
    if (!(layout.step > 0) || !std::isfinite(layout.step) || (high - low) / layout.step > mostMajors)
        return std::nullopt;
    const double first = std::floor(low / layout.step) * layout.step;
    for (int index = 0;; ++index) {
        const double value = first + index * layout.step;
        if (value >= high)
            break;
        layout.majors.push_back(value);
    }
    return layout;
}

ZVGenericScaleView::ZVGenericScaleView(QWidget* parent, QSize size)
    : QWidget(parent)
    , vertical_(size.width() < size.height())
{
    if (!size.isEmpty())
        resize(size);
}

void ZVGenericScaleView::setRange(double minimum, double maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void ZVGenericScaleView::setLogarithmic(bool logarithmic)
{
    logarithmic_ = logarithmic;
    update();
}

void ZVGenericScaleView::setFormat(const QString& format)
{
    format_ = format;
    update();
}

void ZVGenericScaleView::setLabelText(std::function<QString(double, double)> text)
{
    labelText_ = std::move(text);
    update();
}

QSize ZVGenericScaleView::sizeHint() const
{
    return vertical_ ? QSize(60, 200) : QSize(300, 22);
}

void ZVGenericScaleView::paintEvent(QPaintEvent*)
{
    const double length = (vertical_ ? height() : width()) - (bottomMargin_ + topMargin_);
    const auto layout = ScaleLayout::of(minimum_, maximum_, logarithmic_, vertical_, length);
    if (!layout)
        return;
    const double low = logarithmic_ ? std::log10(minimum_) : minimum_;
    const double high = logarithmic_ ? std::log10(maximum_) : maximum_;
    const double pointsPerUnit = length / (high - low);
    // Along the axis, from its start: upwards for a vertical scale.
    const auto along = [&](double value) { return bottomMargin_ + (value - low) * pointsPerUnit; };

    QPainter painter(this);
    QFont font = painter.font();
    font.setPointSizeF(10);
    painter.setFont(font);
    const QColor labelColor = palette().color(QPalette::WindowText);
    QColor minorColor = labelColor;
    minorColor.setAlphaF(0.45);

    const QFontMetricsF metrics(font);
    for (const double value : layout->majors) {
        const double labelValue = logarithmic_ ? std::pow(10, value) : value;
        const QString text = labelText_ ? labelText_(labelValue, high) : formatText(format_, {labelValue});
        painter.setPen(labelColor);
        const double position = along(value);
        if (vertical_)
            painter.drawText(QPointF(2, height() - position + 4), text);
        else
            painter.drawText(QPointF(position + 3, height() - 3 - metrics.descent()), text);
    }

    const auto tick = [&](double value, double tickLength) {
        const double position = std::round(along(value)) + 0.5;
        if (vertical_)
            painter.drawLine(QPointF(width() - tickLength, height() - position),
                             QPointF(width(), height() - position));
        else
            painter.drawLine(QPointF(position, 0), QPointF(position, tickLength));
    };
    for (const double value : layout->majors) {
        painter.setPen(QPen(minorColor, 1));
        for (int part = 1; part < layout->subdivisions; ++part)
            tick(value + part * layout->step / layout->subdivisions, minorTickLength);
        painter.setPen(QPen(labelColor, 1));
        tick(value, majorTickLength);
    }
}
