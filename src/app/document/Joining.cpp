#include "app/document/Joining.h"

#include "framework/core/Metadata.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/core/ZVTaskSplitter.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/pipeline/ZVMixerSource.h"
#include "framework/playback/ZVTrackVolumeReader.h"
#include "platform/system/UserDefaults.h"

#include <QFileInfo>

ZVSoundQuality joinQuality()
{
    const auto stored = [](const char* key, QVariant fallback) {
        const QVariant value = defaults().value(key);
        return value.isValid() ? value : fallback;
    };
    const float rate = stored(setting::joinFilesRate, 48000.0).toFloat();
    const int bytes = std::clamp(stored(setting::joinFilesBytes, 1).toInt(), 0, 3) + 1;
    const int channels = std::clamp(stored(setting::joinFilesChannels, 1).toInt(), 0, 1) + 1;
    return {rate, bytes, channels};
}

JoinResult joinFiles(const QStringList& paths, const ZVSoundQuality& quality, ZVProcessing& task)
{
    JoinResult joined{SoundData(quality), {}, {}};
    // A read and an append for each file, each an equal share of the bar.
    ZVTaskSplitter steps(task, 2 * int(paths.size()));
    int stepsTaken = 0;
    const auto finishStepsOfFile = [&](qsizetype n) {
        for (; stepsTaken < 2 * (n + 1); ++stepsTaken)
            steps.startNextTask();
    };
    for (qsizetype n = 0; n < paths.size(); ++n) {
        const QFileInfo file(paths[n]);
        task.setTaskName(localized("Read file '%@'", file.fileName()));
        try {
            const auto opened = ZVSoundFormatManager::sharedInstance().readFile(paths[n], steps);
            task.throwIfCancelled();
            steps.startNextTask();
            ++stepsTaken;
            const Tracks& tracks = opened.contents.tracks;
            if (tracks.empty())
                throw ZVError(localized("The file holds no sound."));
            double rate = tracks.front()->sound().quality().rate;
            if (rate < 1000)
                rate = 44100;
            Frame end = 0;
            std::vector<SourcePtr> sources;
            for (const TrackPtr& track : tracks)
                end = std::max(end, track->endPos());
            for (const TrackPtr& track : tracks)
                sources.push_back(ZVTrackVolumeReader::readTrack(*track, 0, end, quality.channels == 2));
            DKStreamDescription format = quality.format();
            format.sampleRate = rate;
            auto mix = std::make_shared<ZVMixerSource>(format, std::move(sources));
            const SoundData piece = SoundData::fromSource(mix, quality, steps);
            const Frame offset = joined.sound.length();
            for (ZVMarker marker : markersIn(opened.contents.metadata)) {
                marker.position = Frame(double(quality.rate) / rate * double(marker.position)) + offset;
                joined.markers.push_back(marker);
            }
            joined.markers.push_back({offset, file.completeBaseName()});
            joined.sound.append(piece);
        } catch (const ZVError& error) {
            task.throwIfCancelled();
            joined.failures.append(file.fileName() + ": " + error.message());
        }
        task.throwIfCancelled();
        // A file left out takes its steps all the same, so that the bar ends full.
        finishStepsOfFile(n);
    }
    steps.progress(1);
    return joined;
}
