#include "app/views/MarkerColors.h"

#include <QPainter>

QColor markerColor(int colorIndex)
{
    static const QColor colors[ZVMarker::colorCount] = {
        QColor(0x8B, 0x5C, 0xF6), QColor(0xE5, 0x48, 0x4D), QColor(0xF5, 0x9E, 0x0B),
        QColor(0x10, 0xB9, 0x81), QColor(0x0E, 0xA5, 0xE9), QColor(0x6B, 0x72, 0x80),
    };
    return colors[ZVMarker::shownColorIndex(colorIndex)];
}

void fillMarkerColumns(QPainter& painter, const Markers& markers, double height,
                       const std::function<double(const ZVMarker&)>& columnOf,
                       const std::function<QColor(const ZVMarker&)>& colourOf)
{
    double first = 0;
    double last = -2;
    QColor runColour;
    const auto fillRun = [&] {
        if (last >= first)
            painter.fillRect(QRectF(first, 0, last - first + 1, height), runColour);
    };
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const double x = columnOf(markers[i]);
        if (i + 1 < markers.size() && columnOf(markers[i + 1]) == x)
            continue;
        const QColor colour = colourOf(markers[i]);
        if (x == last + 1 && colour == runColour) {
            last = x;
            continue;
        }
        fillRun();
        first = last = x;
        runColour = colour;
    }
    fillRun();
}
