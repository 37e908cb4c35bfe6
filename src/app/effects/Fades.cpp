#include "app/effects/Fades.h"

#include "app/effects/Levels.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/model/ApplyToTrack.h"
#include "framework/model/ZVSmartEdits.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/Gain.h"
#include "framework/pipeline/ZVConcatenateSources.h"
#include "framework/pipeline/ZVMixerSource.h"
#include "platform/system/UserDefaults.h"

namespace {

constexpr Frame endless = (Frame(1) << 60) - 1;

std::shared_ptr<ZVFadingsEffect> fading(SourcePtr source, FadeType type, Frame total, Frame in, Frame out)
{
    auto effect = std::make_shared<ZVFadingsEffect>(std::move(source), type);
    effect->setTotalLength(total);
    effect->setInLength(in);
    effect->setOutLength(out);
    return effect;
}

/// One region fading out while another of the same length fades in.
SourcePtr mixFade(const SoundData& sound, Frame outgoing, Frame incoming, Frame length, FadeType type)
{
    const DKStreamDescription format = sound.quality().nativeFormat();
    return std::make_shared<ZVMixerSource>(
        format,
        std::vector<SourcePtr>{
            fading(ZVSoundReader::readSound(sound, outgoing, outgoing + length), type, length, 0, length),
            fading(ZVSoundReader::readSound(sound, incoming, incoming + length), type, length, length, 0),
        });
}

void refuse(const char* sentence)
{
    throw ZVError(localized(sentence));
}

} // namespace

ZVCrossFadeEffect::ZVCrossFadeEffect(const QVariantMap& settings, SourcePtr source)
    : ZVAudioTransformer(std::move(source))
    , startGain_(settings.value(startLevelKey, 100).toFloat() * 0.01f)
    , endGain_(settings.value(endLevelKey, 100).toDouble() * 0.01)
    , total_(endless)
{
    setEffectName(localized("Ramp"));
}

void ZVCrossFadeEffect::setTotalLength(Frame frames)
{
    total_ = frames > 0 ? frames : endless;
}

void ZVCrossFadeEffect::transformData(AudioBlock block)
{
    const Frame position = framesIntoRun();
    applyGainCurve(block, [&](Frame frame) {
        return double(position + frame) / double(total_) * (endGain_ - startGain_) + startGain_;
    });
}

void fadeTrack(ZVTrack& track, const ZVSoundSelection& selection, FadeDirection direction, ZVProcessing& task,
               std::optional<FadeType> type, Frame frames)
{
    const ZVSmartEdits::Deactivation noCrossfades;
    const Frame length = effectRange(track, selection).length();
    auto effect =
        type ? std::make_shared<ZVFadingsEffect>(nullptr, *type) : std::make_shared<ZVFadingsEffect>();
    effect->setTotalLength(length);
    effect->setInLength(direction == FadeDirection::In     ? length
                        : direction == FadeDirection::Both ? frames
                                                           : 0);
    effect->setOutLength(direction == FadeDirection::Out    ? length
                         : direction == FadeDirection::Both ? frames
                                                            : 0);
    effect->setEffectName(localized(direction == FadeDirection::In    ? "Fade In"
                                    : direction == FadeDirection::Out ? "Fade Out"
                                                                      : "Symmetric Fade"));
    applyToTrack(effect, track, selection, task);
}

void rampTrack(ZVTrack& track, const ZVSoundSelection& selection, const QVariantMap& settings,
               ZVProcessing& task)
{
    const ZVSmartEdits::Deactivation noCrossfades;
    const auto ramp = std::make_shared<ZVCrossFadeEffect>(settings);
    ramp->setTotalLength(effectRange(track, selection).length());
    applyToTrack(ramp, track, selection, task);
}

void transitionTrack(ZVTrack& track, const ZVSoundSelection& selection, bool toTheLeft, ZVProcessing& task)
{
    const ZVSmartEdits::Deactivation noCrossfades;
    const AccessGuard access = track.startExclusiveAccess(task);
    const Frame length = selection.length();
    const Frame first = toTheLeft ? selection.start() - length : selection.start();
    if (first < 0)
        refuse("The start of the selection should be further from the start of the track than the length of "
               "the selection.");
    if (first + 2 * length > track.sound().length())
        refuse("The end of the selection should be further from the end of the track than the length of the "
               "selection.");

    const int number = defaults().intForKey(setting::fadingType, 1);
    const FadeType type = number == 1 || number == 2 ? FadeType(number) : FadeType::QuarterSine;
    const QString name = localized(toTheLeft ? "Transition to the Left" : "Transition to the Right");
    applyToTrack(
        [&](const SoundData& sound, const ZVSoundSelection& range) {
            SourcePtr mix = mixFade(sound, range.start(), range.start() + length, length, type);
            mix->setEffectName(name);
            return mix;
        },
        track, {first, first + 2 * length}, task);
}

void loopCrossfadeTrack(ZVTrack& track, const ZVSoundSelection& selection, double seconds, ZVProcessing& task)
{
    const ZVSmartEdits::Deactivation noCrossfades;
    const AccessGuard access = track.startExclusiveAccess(task);
    const ZVSoundSelection looped = effectRange(track, selection);
    const Frame fade = Frame(double(track.sound().quality().rate) * seconds);
    if (fade <= 0 || looped.length() < 2 * fade)
        refuse("The selection has to be at least twice the length of the fading time.");

    const int number = defaults().intForKey(setting::fadingType, 1);
    const FadeType type = number == 0 ? FadeType::QuarterSine : fadeTypeFrom(number);
    applyToTrack(
        [&](const SoundData& sound, const ZVSoundSelection& range) {
            const Frame end = range.start() + looped.length();
            auto loop = ZVConcatenateSources::concatenate({
                mixFade(sound, end - fade, range.start(), fade, type),
                ZVSoundReader::readSound(sound, range.start() + fade, end - fade),
            });
            loop->setEffectName(localized("Loop Crossfade"));
            return loop;
        },
        track, looped, task);
}

ZVSoundSelection crossfadeSelection(const ZVTrack& track, double seconds)
{
    const Frame caret = track.sound().selection().start();
    const Frame frames = Frame(double(track.sound().quality().rate) * seconds);
    ZVSoundSelection around = track.clips().extendSelection(ZVSoundSelection::caret(caret), frames);
    around.setStart(caret);
    return around;
}
