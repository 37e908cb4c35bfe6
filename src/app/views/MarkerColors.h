#pragma once

#include <QColor>

/// The colour of a marker's colour index, for every view that shows markers.
QColor markerColor(int colorIndex);
