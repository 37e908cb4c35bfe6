#pragma once

#include "framework/model/ReadableSound.h"
#include "framework/model/TrackEffect.h"
#include "framework/model/ZVVolumeList.h"

/// The keys of a track's metadata.
namespace trackKey {

/// The placement code, from 0 to 7: which speaker, or pair of speakers, the track is for.
inline constexpr auto type = "type";
inline constexpr auto name = "name";
inline constexpr auto mute = "mute";
/// A gain; 1 when absent.
inline constexpr auto volume = "volume";
/// False shows only the header; true or absent shows the waveform too.
inline constexpr auto collapsed = "collapsed";
inline constexpr auto effectsViewSize = "ZVEffectsViewSize";

} // namespace trackKey

/// A track, or a view of one, as writers and the mixer see it. Any thread; every answer is a cheap
/// snapshot. Gaps and envelopes are in the frames of `sound()`.
class ReadableTrack {
public:
    virtual ~ReadableTrack() = default;

    /// Lives as long as the track.
    virtual const ReadableSound& sound() const = 0;
    /// The document frame at which the sound starts.
    virtual Frame offset() const = 0;
    virtual QVariantMap metadataObjects() const = 0;
    virtual Gaps gaps() const = 0;
    virtual Envelopes envelopes() const = 0;
    virtual TrackEffects effects() const = 0;

    /// The document frame at which the sound ends.
    Frame endPos() const { return offset() + sound().length(); }
    ClipLayout clips() const { return {gaps(), sound().length()}; }
    ZVVolumeList volumes() const { return envelopes()[EnvelopeType::Volume]; }
    ZVVolumeList pannings() const { return envelopes()[EnvelopeType::Panning]; }

    std::optional<int> placementCode() const
    {
        const QVariant code = metadataObjects().value(trackKey::type);
        return code.isValid() ? std::optional(code.toInt()) : std::nullopt;
    }
    bool isMuted() const { return metadataObjects().value(trackKey::mute).toBool(); }
    float gain() const { return metadataObjects().value(trackKey::volume, 1.0).toFloat(); }
};

using ReadableTrackPtr = std::shared_ptr<const ReadableTrack>;
using ReadableTracks = std::vector<ReadableTrackPtr>;
