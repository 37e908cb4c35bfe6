#pragma once

#include "framework/pipeline/ZVAudioSource.h"

#include <QVariantMap>

#include <algorithm>

/// A link of a track's effect chain. One thread at a time initialises, renders and resets it, while the
/// main thread may change its settings and bypass. Any thread may be the last to let go of it.
class TrackEffect : public Bypassable {
public:
    virtual QString name() const = 0;

    /// Readies it for the rate and channels, at no cost if it is ready for them. An effect that answers
    /// false, such as one that is no longer installed, is left out of the chain.
    virtual bool initialiseWithFormat(const DKStreamDescription& format) = 0;
    virtual bool initialised() const = 0;

    /// Processes a block of any length in place. While bypassed it passes the sound on unchanged but
    /// still delayed by the latency, so that switching bypass never shifts the track.
    virtual void render(AudioBlock block) = 0;
    /// Forgets the sound that went before, as after a jump.
    virtual void reset() = 0;
    /// The frames by which the output lags behind the input, bypassed or not.
    virtual Frame latency() const { return 0; }

    virtual QVariantMap settings() const = 0;
    virtual void setSettings(const QVariantMap& settings) = 0;

    /// Another instance with the same settings and bypass, to render with while this one plays.
    virtual std::shared_ptr<TrackEffect> copy() const = 0;
};

using TrackEffects = std::vector<std::shared_ptr<TrackEffect>>;

/// Whether any of them changes the sound: a bypassed effect passes it on as it came, in time.
inline bool anyInUse(const TrackEffects& effects)
{
    return std::ranges::any_of(effects, [](const auto& effect) { return !effect->bypass(); });
}

inline TrackEffects copyEffects(TrackEffects effects)
{
    for (auto& effect : effects)
        effect = effect->copy();
    return effects;
}
