#pragma once

#include "framework/core/ZVMarker.h"

#include <QColor>

#include <functional>

class QPainter;

/// The colour of a marker's colour index, for every view that shows markers; an unknown index shows
/// the first colour.
QColor markerColor(int colorIndex);

/// Fills the pixel column `columnOf` gives for each marker, from the top to `height`, in the colour
/// `colourOf` gives. Of markers on one column the last shows; neighbouring columns of one colour are
/// filled at once, so that thousands of markers cost no more than the width.
void fillMarkerColumns(QPainter& painter, const Markers& markers, double height,
                       const std::function<double(const ZVMarker&)>& columnOf,
                       const std::function<QColor(const ZVMarker&)>& colourOf);
