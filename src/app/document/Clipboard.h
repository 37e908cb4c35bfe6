#pragma once

#include "framework/model/ZVPasteboard.h"
#include "framework/pipeline/ZVAudioSource.h"

#include <QVariantMap>

/// How Paste Over lays the clipboard over a track, as its dialog stores it.
struct PasteOverSettings {
    /// Lowers the track under the pasted sound.
    bool duck = false;
    double duckingAmountDB = -10;
    /// The ramps into and out of the lowered level, and the fades of the pasted sound.
    double duckingDurationMs = 100;

    static constexpr auto settingsName = "ZVPasteOver";
    // The keys of its stored form.
    static constexpr auto duckKey = "duck";
    static constexpr auto duckingAmountKey = "duckingAmount";
    static constexpr auto duckingDurationKey = "duckingDuration";
    static QVariantMap defaults();
    static PasteOverSettings from(const QVariantMap& settings);
};

/// The pasted sound faded in and out, mixed over the track's own `existing` material, which is lowered
/// while ducked: as long as `clipboard` at the track's rate, in `quality`. Without ducking, the fades last
/// twice the clipboard's smart-edit margin `extra`, given in frames of the clipboard. Any thread.
SoundData pasteOverMix(const SoundData& clipboard, SourcePtr existing, const ZVSoundQuality& quality,
                       const PasteOverSettings& settings, Frame extra, ZVProcessing& task);

/// Whether the smart-edit margins at copy time and now differ enough to ask before pasting.
bool smartEditingChanged(Frame copiedExtra, float copiedRate, Frame presentExtra, float presentRate);
