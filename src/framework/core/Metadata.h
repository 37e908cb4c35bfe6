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
