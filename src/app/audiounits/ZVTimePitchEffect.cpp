#include "app/audiounits/ZVTimePitchEffect.h"

#include "framework/core/Strings.h"
#include "framework/pipeline/ZVAudioConverter.h"
#include "platform/units/TimePitchUnit.h"
#include "platform/units/UnitCatalog.h"

#include <cmath>

namespace {

WrapperPtr timePitchWrapper()
{
    const HolderPtr holder = ZVAudioUnitsHolder::holderForEffect(UnitCatalog::timePitchUri);
    if (!holder)
        throw ZVError(
            localized("The Audio Unit %@ could not be loaded.", localized("Change Pitch and Speed")));
    return holder->instantiateNow();
}

float bounded(float ratio)
{
    return ratio > 5.0f || ratio < 0.2f ? 1.0f : ratio;
}

} // namespace

ZVTimePitchEffect::ZVTimePitchEffect(QVariantMap settings, SourcePtr source)
    : ZVGenericAUEffect(timePitchWrapper())
    , settings_(std::move(settings))
{
    setEffectName(localized("Change Pitch and Speed"));
    if (source)
        setSource(std::move(source));
}

QVariantMap ZVTimePitchEffect::settings() const
{
    const std::scoped_lock lock(settingsMutex_);
    return settings_;
}

void ZVTimePitchEffect::setSettings(const QVariantMap& settings)
{
    const std::scoped_lock lock(settingsMutex_);
    settings_ = settings;
}

void ZVTimePitchEffect::setSource(SourcePtr source)
{
    unconverted_ = source;
    ZVGenericAUEffect::setSource(std::move(source));
}

DKStreamDescription ZVTimePitchEffect::format() const
{
    return unconverted_ ? unconverted_->format().native() : DKStreamDescription();
}

void ZVTimePitchEffect::applyToUnit(float pitch, float speed, int quality)
{
    Unit* unit = auWrapper()->unit();
    if (!unit || !(pitch > 0) || !(speed > 0))
        return;
    unit->setParameterValue(TimePitchUnit::pitch, float(1200 * std::log2(double(pitch) / double(speed))));
    unit->setParameterValue(TimePitchUnit::quality, quality >= 2 ? 127.0f : 64.0f);
}

void ZVTimePitchEffect::start()
{
    const QVariantMap settings = this->settings();
    const float pitch = bounded(settings.value(pitchKey).toFloat());
    const float speed = bounded(settings.value(speedKey).toFloat());
    applyToUnit(pitch, speed, settings.value(qualityKey).toInt());

    std::shared_ptr<ZVAudioConverter> converter;
    if (std::abs(speed - 1) > 1e-6f || realTime_) {
        DKStreamDescription slower = format();
        slower.sampleRate /= speed;
        converter = ZVAudioConverter::convert(unconverted_, slower);
        converter->setMaster(master_);
    }
    {
        // The dialog may change the speed meanwhile, through the converter.
        const std::scoped_lock lock(this->lock());
        converter_ = converter;
        ZVGenericAUEffect::setSource(converter ? SourcePtr(converter) : unconverted_);
    }
    ZVGenericAUEffect::start();
    running_ = true;
}

void ZVTimePitchEffect::setPitch(float pitch, float speed, int quality)
{
    const std::scoped_lock lock(this->lock());
    setSettings({{pitchKey, pitch}, {speedKey, speed}, {qualityKey, quality}});
    if (!running_ || !(speed > 0))
        return;
    if (converter_)
        converter_->changeOutputRate(format().sampleRate / double(speed));
    applyToUnit(pitch, speed, quality);
}

Frame ZVTimePitchEffect::approximateFrames() const
{
    const Frame frames = unconverted_ ? unconverted_->approximateFrames() : unknownLength;
    const float speed = bounded(settings().value(speedKey).toFloat());
    return frames == unknownLength ? frames : Frame(std::llround(double(frames) / double(speed)));
}
