#include "app/effects/TrimSilence.h"

#include "app/effects/Reverse.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVTaskSplitter.h"
#include "framework/model/TrackEdit.h"
#include "framework/model/ZVSoundReader.h"

#include <cmath>

namespace {

constexpr Frame pullSamples = 10'000;
constexpr float practicallyNothing = 1e-8f;

} // namespace

TrimSettings TrimSettings::from(const QVariantMap& stored)
{
    TrimSettings settings;
    settings.totalSilence = stored.value(totalSilenceKey, settings.totalSilence).toBool();
    settings.levelDecibels = stored.value(levelKey, settings.levelDecibels).toFloat();
    settings.trimStart = stored.value(trimStartKey, settings.trimStart).toBool();
    settings.trimEnd = stored.value(trimEndKey, settings.trimEnd).toBool();
    settings.leftoverStartMilliseconds = stored.value(leftoverStartKey).toFloat();
    settings.leftoverEndMilliseconds = stored.value(leftoverEndKey).toFloat();
    return settings;
}

QVariantMap TrimSettings::dictionary() const
{
    return {{totalSilenceKey, totalSilence},
            {levelKey, levelDecibels},
            {trimStartKey, trimStart},
            {trimEndKey, trimEnd},
            {leftoverStartKey, leftoverStartMilliseconds},
            {leftoverEndKey, leftoverEndMilliseconds}};
}

float TrimSettings::threshold() const
{
    return totalSilence ? practicallyNothing : float(std::exp(levelDecibels / 20 * 2.302585092994046));
}

Frame silenceDuration(const SoundData& sound, float threshold, bool fromEnd, ZVProcessing& task)
{
    const int channels = sound.quality().channels;
    if (channels > 2)
        return 0;
    const SourcePtr reader =
        fromEnd
            ? SourcePtr(std::make_shared<ZVReverseSoundReader>(sound, ZVSoundSelection(0, sound.length())))
            : ZVSoundReader::readSound(sound);
    const RunningSource running(*reader);
    AudioBuffer buffer(channels, pullSamples / channels);

    Frame silent = 0;
    while (const Frame frames = reader->retrieveData(buffer.block())) {
        task.progress(reader->approximatePos());
        const AudioBlock block = buffer.block().first(frames);
        for (Frame frame = 0; frame < frames; ++frame) {
            for (int channel = 0; channel < channels; ++channel) {
                if (std::abs(block.channel(channel)[frame]) > threshold)
                    return silent + frame + (channel > 0 ? 1 : 0);
            }
        }
        silent += frames;
    }
    return silent;
}

std::pair<Frame, Frame> silenceToTrim(const SoundData& sound, const TrimSettings& settings,
                                      ZVProcessing& task)
{
    ZVTaskSplitter ends(task, std::max(1, int(settings.trimStart) + int(settings.trimEnd)));
    const double rate = sound.quality().rate;
    const auto cut = [&](bool fromEnd, float leftoverMilliseconds) {
        const Frame silent = silenceDuration(sound, settings.threshold(), fromEnd, ends);
        ends.startNextTask();
        return std::max<Frame>(Frame(double(silent) - (leftoverMilliseconds * rate * 0.001 + 2)), 0);
    };
    const Frame start = settings.trimStart ? cut(false, settings.leftoverStartMilliseconds) : 0;
    const Frame end = settings.trimEnd ? cut(true, settings.leftoverEndMilliseconds) : 0;
    return {start, end};
}

void trimSilence(ZVTrack& track, const TrimSettings& settings, ZVProcessing& task)
{
    const AccessGuard access = track.startExclusiveAccess(task);
    const SoundData sound = track.sound().data();
    const auto [start, end] = silenceToTrim(sound, settings, task);
    if (start == 0 && end == 0)
        return;

    TrackEdit edit(track.shared_from_this(), track.sound().selection(), task);
    edit.setSmartEditLength(0);
    if (start > 0)
        edit.clear({0, start});
    if (end > 0) {
        // A wholly silent track has lost its start already; the end then takes what is left.
        const Frame length = edit.data().length();
        edit.clear({std::max<Frame>(length - end, 0), length});
    }
    edit.commit(localized("Trim Silence"));
}
