#pragma once

#include "framework/core/MetadataKeys.h"
#include "framework/core/ZVMarker.h"

#include <QVariantMap>

/// Tags, markers and save settings, as they travel from a reader through the document to a writer.
using Metadata = QVariantMap;

inline Markers markersIn(const Metadata& metadata)
{
    return metadata.value(meta::markerList).value<Markers>();
}

inline void setMarkers(Metadata& metadata, const Markers& markers)
{
    metadata[meta::markerList] = QVariant::fromValue(markers);
}

/// The markers placed for a file at `fileRate`. `ZVOriginalSampleRate`, when given, is the rate of the
/// sound that they stand in, which a codec may not take.
inline Markers markersAtRate(const Metadata& metadata, double fileRate)
{
    Markers markers = markersIn(metadata);
    if (const double soundRate = metadata.value(meta::originalSampleRate).toDouble();
        soundRate >= 1 && fileRate >= 1 && soundRate != fileRate)
        for (ZVMarker& marker : markers)
            marker.multiplyBy(fileRate / soundRate);
    return markers;
}
