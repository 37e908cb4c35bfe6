#pragma once

#include "framework/model/TrackEffect.h"

#include <algorithm>

// An effect of a track or the rack that needs no plug-in.

/// Multiplies by its "factor", or clips at its "ceiling".
class Shaper final : public TrackEffect {
public:
    explicit Shaper(QVariantMap settings)
        : settings_(std::move(settings))
    {
    }

    QString name() const override { return settings_.contains("factor") ? "Gain" : "Clip"; }
    bool initialiseWithFormat(const DKStreamDescription&) override { return true; }
    bool initialised() const override { return true; }
    void render(AudioBlock block) override
    {
        for (int channel = 0; channel < block.channels(); ++channel) {
            for (float& sample : block.channel(channel)) {
                if (settings_.contains("factor"))
                    sample *= settings_["factor"].toFloat();
                else
                    sample = std::min(sample, settings_["ceiling"].toFloat());
            }
        }
    }
    void reset() override {}
    QVariantMap settings() const override { return settings_; }
    void setSettings(const QVariantMap& settings) override { settings_ = settings; }
    std::shared_ptr<TrackEffect> copy() const override { return std::make_shared<Shaper>(settings_); }
    bool bypass() const override { return bypass_; }
    void setBypass(bool bypass) override { bypass_ = bypass; }

private:
    QVariantMap settings_;
    bool bypass_ = false;
};
