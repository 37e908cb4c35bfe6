#include "app/views/MarkerColors.h"

#include "framework/core/ZVMarker.h"

QColor markerColor(int colorIndex)
{
    static const QColor colors[ZVMarker::colorCount] = {
        QColor(0x8B, 0x5C, 0xF6), QColor(0xE5, 0x48, 0x4D), QColor(0xF5, 0x9E, 0x0B),
        QColor(0x10, 0xB9, 0x81), QColor(0x0E, 0xA5, 0xE9), QColor(0x6B, 0x72, 0x80),
    };
    return colors[std::clamp(colorIndex, 0, ZVMarker::colorCount - 1)];
}
