#include "app/widgets/ZVSoundLevelIndicator.h"

#include "framework/core/Strings.h"
#include "platform/system/Clock.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr double fallSeconds = 3.5;
constexpr float faintestPeak = 0.0001f;
constexpr float yellowPosition = 0.8f;

QColor soundLevelGradient(float position)
{
    if (position >= yellowPosition)
        return QColor::fromRgbF(1, std::clamp((1 - position) / (1 - yellowPosition), 0.f, 1.f), 0);
    const float t = position / yellowPosition;
    return QColor::fromRgbF(std::lerp(0.1824f, 1.f, t), std::lerp(0.9039f, 1.f, t),
                            std::lerp(0.0863f, 0.f, t));
}

QColor black(float alpha)
{
    return QColor::fromRgbF(0, 0, 0, alpha);
}

} // namespace

void PeakHold::updateValue(float level, double nowSeconds)
{
    const double envelope = peakValue_ - (nowSeconds - lastSeconds_) / fallSeconds * fullScale;
    if (level > envelope) {
        peakValue_ = level;
        lastSeconds_ = nowSeconds;
    }
}

double PeakHold::endSeconds() const
{
    return lastSeconds_ + peakValue_ / fullScale * fallSeconds;
}

QString PeakHold::label() const
{
    return QString("%1dB").arg(-int(std::floor(-40 * std::log10(peakValue_ / fullScale) + 0.5)));
}

ZVSoundLevelIndicator::ZVSoundLevelIndicator(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(localized("Level"));
    peakEnd_.setSingleShot(true);
    connect(&peakEnd_, &QTimer::timeout, this, &ZVSoundLevelIndicator::resetPeak);
}

void ZVSoundLevelIndicator::setValue(float level)
{
    level = level > 0 ? std::min(level, PeakHold::fullScale) : 0;
    if (level == 0 && realValue_ == 0)
        return;

    const double now = double(microsecondsSinceBoot()) / 1e6;
    realValue_ = level;
    peak_.updateValue(level, now);
    peakEnd_.start(std::max(0, int((peak_.endSeconds() - now) * 1000)));
    update();
}

void ZVSoundLevelIndicator::resetPeak()
{
    peak_ = {};
    update();
}

void ZVSoundLevelIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawGradient(painter);
    const double lit = realValue_ / PeakHold::fullScale * width();
    painter.fillRect(QRectF(lit, 0, width() - lit, height()), black(0.7f));
    if (peak_.peakValue() > faintestPeak)
        drawPeak(painter);
    drawRelief(painter);
}

void ZVSoundLevelIndicator::drawGradient(QPainter& painter) const
{
    QLinearGradient gradient(0, 0, width(), 0);
    for (const float position : {0.f, yellowPosition, 1.f})
        gradient.setColorAt(position, soundLevelGradient(position));
    painter.fillRect(rect(), gradient);
}

void ZVSoundLevelIndicator::drawPeak(QPainter& painter) const
{
    const float position = peak_.peakValue() / PeakHold::fullScale;
    const QColor color = soundLevelGradient(position);
    const int lineX = int(position * float(width())) - 1;
    painter.fillRect(lineX - 1, 0, 2, height(), color);

    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(std::min(10, height()));
    const QString label = peak_.label();
    const int labelWidth = QFontMetrics(bold).horizontalAdvance(label);
    const int labelX = lineX + labelWidth > width() - 10 ? lineX - 2 - labelWidth : lineX + 4;
    const QRect place(labelX, 0, labelWidth, height());

    // Left of the line the label may lie on the lit bar, which has its very colour.
    const int lit = int(realValue_ / PeakHold::fullScale * float(width()));
    painter.fillRect(place.adjusted(-2, 0, 1, 0) & QRect(0, 0, lit, height()), black(0.7f));
    painter.setFont(bold);
    painter.setPen(color);
    painter.drawText(place, Qt::AlignCenter | Qt::TextDontClip, label);
}

void ZVSoundLevelIndicator::drawRelief(QPainter& painter) const
{
    const QRectF edge = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QRectF inner = edge.adjusted(1, 1, -1, -1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, height() / 2.0, width(), height() / 2.0), black(0.05f));
    painter.setPen(black(0.25f));
    painter.drawRect(edge);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.35f));
    painter.drawPolyline(QPolygonF({inner.bottomLeft(), inner.topLeft(), inner.topRight()}));
    painter.setPen(black(0.35f));
    painter.drawPolyline(QPolygonF({edge.bottomLeft(), edge.bottomRight(), edge.topRight()}));
}
