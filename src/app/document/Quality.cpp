#include "app/document/Quality.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "platform/system/Threads.h"

#include <cmath>

bool needsConversion(const ZVSoundQuality& current, float rate, int channels)
{
    return std::abs(double(rate) - double(current.rate)) > 0.01 || channels != current.channels;
}

ZVSoundQuality convertedQuality(const ZVSoundQuality& track, const ZVSoundQuality& current, float rate,
                                int channels)
{
    return {rate, 4, channels != current.channels ? channels : track.channels};
}

void changeQuality(ZVSoundDocument& document, float rate, int bits, int channels)
{
    if (document.tracks().empty())
        return;
    const ZVSoundQuality current = document.tracks().back()->sound().quality();
    const auto setBits = [&document, bits] {
        Metadata metadata = document.metadata();
        metadata[meta::bitdepth] = bits;
        document.setUndoMetadata(metadata);
    };
    if (!needsConversion(current, rate, channels)) {
        if (document.bits() == bits)
            return;
        const UndoGroup group(&document.undoManager(), localized("Change Sampling Rate"));
        setBits();
        return;
    }
    auto converted = std::make_shared<Tracks>();
    auto old = std::make_shared<Tracks>();
    auto markers = std::make_shared<Markers>();
    document.runTask(
        localized("Change sound characteristics"),
        [&document, converted, old, markers, current, rate, channels](ZVProcessing& task) {
            inMain([&] {
                *old = document.tracks();
                *markers = document.markers().markers();
            });
            for (const TrackPtr& track : *old)
                converted->push_back(track->convertToQuality(
                    convertedQuality(track->sound().quality(), current, rate, channels), task));
            const double ratio = double(rate) / double(current.rate);
            for (ZVMarker& marker : *markers)
                marker.multiplyBy(ratio);
        },
        [&document, converted, old, markers, setBits](TaskOutcome outcome) {
            if (outcome != TaskOutcome::Completed || converted->size() != old->size() || document.isClosed())
                return;
            const QString name = localized("Change sound characteristics");
            const UndoGroup group(&document.undoManager(), name);
            document.replaceTracks(*old, *converted, name);
            document.markers().replaceMarkersWith(*markers);
            setBits();
        });
}
