#pragma once

#include "framework/pipeline/ZVAudioTransformer.h"
#include "platform/system/Shared.h"

#include <QVariantMap>

/// Scales a source, if asked with a ramp from unity at its start and back to unity before its size.
class ZVAmplifyEffect final : public ZVAudioTransformer {
public:
    struct Settings {
        float level = 1;
        bool fading = false;
        double durationSeconds = 0;
        /// Half a cosine in place of a straight line.
        bool smooth = false;

        // The keys of its stored form.
        static constexpr auto levelKey = "level";
        static constexpr auto fadingKey = "fading";
        static constexpr auto durationKey = "duration";
        static constexpr auto smoothKey = "type";

        /// From the stored form, under the keys above.
        static Settings from(const QVariantMap& stored);
    };

    /// A size of 0 frames is endless. Past its size the effect holds its last gain.
    explicit ZVAmplifyEffect(Settings settings, Frame size = 0);

    static std::shared_ptr<ZVAmplifyEffect> amplify(SourcePtr source, float by);

    /// Any thread.
    void setSettings(Settings settings) { settings_.set(settings); }

private:
    void transformData(AudioBlock block) override;

    Shared<Settings> settings_;
    Frame size_;
};
