#include "framework/ui/EffectTasks.h"

#include "framework/core/Strings.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVCarbonSoundTransformer.h"

#include <QWidget>

namespace {

constexpr Frame measuringFrames = 50'000;

template <typename Effect>
void startApplying(const QString& effectName, Effect effect, const TrackPtr& track, TaskCompletion completion)
{
    runTask(
        localized("Apply effect '%@'", effectName.isEmpty() ? localized("Effect") : effectName),
        track->window(),
        [=, range = track->sound().selection()](ZVProcessing& task) {
            applyToTrack(effect, *track, range, task);
        },
        std::move(completion));
}

void measure(const std::shared_ptr<CGenericFilter>& filter, const ZVTrack& track,
             const ZVSoundSelection& range, ZVProcessing& task)
{
    const AccessGuard access = track.startExclusiveAccess(task);
    ZVCarbonSoundTransformer transformer(filter, ZVSoundReader::readSound(track.sound().data(), range));
    const RunningSource running(transformer);

    AudioBuffer buffer(transformer.format().channelsPerFrame, measuringFrames);
    while (transformer.retrieveData(buffer.block()) > 0)
        task.progress(transformer.approximatePos());
}

} // namespace

void applyToTrack(const QString& effectName, EffectFactory makeEffect, const TrackPtr& track,
                  TaskCompletion completion)
{
    startApplying(effectName, std::move(makeEffect), track, std::move(completion));
}

void applyToTrack(const std::shared_ptr<ZVBasicAudioTransformer>& transformer, const TrackPtr& track,
                  TaskCompletion completion)
{
    startApplying(transformer->effectName(), transformer, track, std::move(completion));
}

void applyFilter(const std::shared_ptr<CGenericFilter>& filter, const TrackPtr& track,
                 TaskCompletion completion)
{
    if (filter->ProducesOutput())
        return applyToTrack(std::make_shared<ZVCarbonSoundTransformer>(filter), track, std::move(completion));

    runTask(
        localized("Process sound"), track->window(),
        [=, range = track->selectionForEffect()](ZVProcessing& task) {
            measure(filter, *track, range, task);
        },
        std::move(completion));
}
