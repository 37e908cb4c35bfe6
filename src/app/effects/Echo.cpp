#include "app/effects/Echo.h"

#include "app/effects/Levels.h"

#include "framework/core/Strings.h"
#include "framework/model/ApplyToTrack.h"
#include "platform/system/Log.h"

namespace {

constexpr double longestDelayMilliseconds = 1000;
constexpr Frame endless = (Frame(1) << 60) - 1;

} // namespace

ZVEchoEffect::ZVEchoEffect(const QVariantMap& settings, Frame size, SourcePtr source)
    : ZVAudioTransformer(std::move(source))
    , total_(size > 0 ? size : endless)
{
    setEffectName(localized("Echo"));
    setSettings(settings);
}

void ZVEchoEffect::setSettings(const QVariantMap& settings)
{
    const std::scoped_lock lock(mutex_);
    factor_ = settings.value(ZVAmplifyEffect::Settings::levelKey, 0.5).toFloat();
    delayMilliseconds_ = std::min(settings.value(delayKey, 100).toDouble(), longestDelayMilliseconds);
    durationSeconds_ = settings.value(furtherKey).toBool() ? settings.value(durationKey, 0.4).toDouble() : 0;
    framesFromRate();
}

void ZVEchoEffect::framesFromRate()
{
    const double rate = format().sampleRate;
    // A delay of nothing would read the very frame being written.
    delay_ =
        std::clamp<Frame>(Frame(delayMilliseconds_ * rate * 0.001), 1, std::max<Frame>(ringSize_ - 1, 1));
    duration_ = std::max<Frame>(Frame(durationSeconds_ * rate), 0);
}

void ZVEchoEffect::start()
{
    ZVAudioTransformer::start();
    const std::scoped_lock lock(mutex_);
    ringSize_ = std::max<Frame>(Frame(format().sampleRate * 1.01), 2);
    rings_.assign(format().channelsPerFrame, std::vector<float>(ringSize_, 0.0f));
    ringPosition_ = 0;
    framesFromRate();
}

void ZVEchoEffect::stop()
{
    {
        const std::scoped_lock lock(mutex_);
        rings_.clear();
    }
    ZVAudioTransformer::stop();
}

void ZVEchoEffect::transformData(AudioBlock block)
{
    const std::scoped_lock lock(mutex_);
    if (std::ssize(rings_) != block.channels()) {
        qCWarning(ZVLogger).nospace() << "Unexpected number of channels!! Got " << block.channels()
                                      << " of them instead of " << rings_.size() << ".";
        return;
    }
    const Frame position = framesIntoRun();
    for (int channel = 0; channel < block.channels(); ++channel) {
        std::vector<float>& ring = rings_[channel];
        const auto samples = block.channel(channel);
        for (Frame frame = 0; frame < block.frames(); ++frame) {
            const Frame at = (ringPosition_ + frame) % ringSize_;
            const float delayed = ring[(at + ringSize_ - delay_) % ringSize_] * factor_;
            const float output = samples[frame] + delayed;
            samples[frame] = output;
            ring[at] = position + frame > total_ - duration_ ? delayed : output;
        }
    }
    ringPosition_ = (ringPosition_ + block.frames()) % ringSize_;
}

bool echoTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
               ZVProcessing& task)
{
    if (track.sound().quality().channels > 2)
        return false;
    ZVSoundSelection range = effectRange(track, selection);
    if (settings.value(ZVEchoEffect::furtherKey).toBool()) {
        const Frame tail =
            Frame(settings.value(ZVEchoEffect::durationKey, 0.4).toDouble() * track.sound().quality().rate);
        // Only the end moves, and not beyond a gap or the end of the sound.
        const Frame start = range.start();
        range = track.clips().extendSelection(range, tail);
        range.setStart(start);
    }
    const auto effect = std::make_shared<ZVEchoEffect>(settings, range.length());
    task.startNextTask();
    applyToTrack(effect, track, range, task);
    return true;
}
