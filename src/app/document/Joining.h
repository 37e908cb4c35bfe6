#pragma once

#include "framework/core/ZVMarker.h"
#include "framework/model/SoundData.h"

#include <QStringList>

struct JoinResult {
    SoundData sound;
    /// A marker named after each file where it begins, after the file's own markers, moved along.
    Markers markers;
    /// "name: why" for each file that could not be joined.
    QStringList failures;
};

/// The quality that the settings choose for joined files: 48 kHz, 16 bit, stereo unless set.
ZVSoundQuality joinQuality();

/// The files end to end in the quality, each converted; files that cannot be read are left out and
/// named in the result. Throws only when cancelled.
JoinResult joinFiles(const QStringList& paths, const ZVSoundQuality& quality, ZVProcessing& task);
