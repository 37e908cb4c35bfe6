// Sound files dropped on a document's window from outside the program.

#include "app/document/FileDrops.h"

#include "app/document/Dragging.h"
#include "app/document/Joining.h"
#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/model/TrackEdit.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Threads.h"

#include <QFileInfo>

namespace {

/// The name of an undo step, and of the task.
constexpr auto importName = "Import Files";

void tellFailures(ZVSoundDocument& document, const QStringList& failures)
{
    if (!failures.isEmpty())
        ZVErrorPresenter::showMessage(localized("Some files could not be imported:"), failures.join('\n'),
                                      document.window());
}

/// A document of one empty track takes the dropped files' rate and replaces that track.
bool isEmpty(const ZVSoundDocument& document)
{
    return document.tracks().size() == 1 && document.tracks().front()->sound().length() == 0;
}

} // namespace

bool canReadAny(const QStringList& paths)
{
    return std::ranges::any_of(paths, [](const QString& path) {
        return ZVSoundFormatManager::sharedInstance().formatForFile(path) != nullptr;
    });
}

ImportedFiles importFiles(const QStringList& paths, ZVSoundQuality quality, bool emptyDocument,
                          ZVProcessing& task)
{
    ImportedFiles imported;
    float rate = emptyDocument ? 0 : quality.rate;
    int nextCode = 0;
    for (qsizetype n = 0; n < paths.size(); ++n) {
        const QFileInfo file(paths[n]);
        task.setTaskName(localized("Read file '%@'", file.fileName()));
        try {
            auto opened = ZVSoundFormatManager::sharedInstance().readFile(paths[n], task);
            const Tracks& tracks = opened.contents.tracks;
            if (tracks.empty())
                throw ZVError(localized("The file holds no sound."));
            Tracks converted;
            for (const TrackPtr& track : tracks) {
                if (rate < 100)
                    rate = track->sound().quality().rate;
                const TrackPtr done =
                    track->convertToQuality({rate, quality.bytes, track->sound().quality().channels}, task);
                if (emptyDocument && paths.size() > 1 && done->sound().quality().channels == 1) {
                    done->metadata().setValueWithoutUndo(trackKey::type, nextCode);
                    nextCode = 1 - nextCode;
                }
                converted.push_back(done);
            }
            if (converted.size() == 1
                && converted.front()->metadata().value(trackKey::name).toString().isEmpty())
                converted.front()->metadata().setValueWithoutUndo(trackKey::name, file.completeBaseName());
            for (auto [key, value] : opened.contents.metadata.asKeyValueRange())
                if (!imported.metadata.contains(key))
                    imported.metadata.insert(key, value);
            std::ranges::move(converted, std::back_inserter(imported.tracks));
        } catch (const ZVError& error) {
            task.throwIfCancelled();
            imported.failures.append(file.fileName() + ": " + error.message());
        }
        task.progress(double(n + 1) / double(paths.size()));
    }
    return imported;
}

void dropFilesAsTracks(ZVSoundDocument& document, QStringList paths, int index)
{
    paths.sort();
    const bool empty = isEmpty(document);
    const ZVSoundQuality quality = document.tracks().back()->sound().quality();
    auto imported = std::make_shared<ImportedFiles>();
    document.runTask(
        localized(importName),
        [=](ZVProcessing& task) { *imported = importFiles(paths, quality, empty, task); },
        [&document, imported, empty, index](TaskOutcome outcome) {
            if (outcome != TaskOutcome::Completed || document.isClosed())
                return;
            if (!imported->tracks.empty()) {
                const UndoGroup step(&document.undoManager(), localized(importName));
                Metadata metadata = document.metadata();
                for (auto [key, value] : imported->metadata.asKeyValueRange())
                    if (!metadata.contains(key))
                        metadata.insert(key, value);
                document.setUndoMetadata(metadata);
                if (empty && isEmpty(document)) {
                    document.replaceTracks(document.tracks(), imported->tracks, localized(importName));
                } else {
                    // Each goes in at the drop's place, so the last file's tracks stand first.
                    for (const TrackPtr& track : imported->tracks)
                        document.addTrack(track, index);
                }
            }
            tellFailures(document, imported->failures);
        });
}

void insertFiles(ZVSoundDocument& document, QStringList paths, const TrackPtr& track, Frame position)
{
    paths.sort();
    const ZVSoundQuality quality = track->sound().quality();
    auto failures = std::make_shared<QStringList>();
    document.runTask(
        localized(importName),
        [=](ZVProcessing& task) {
            JoinResult joined = joinFiles(paths, quality, task);
            *failures = joined.failures;
            if (joined.sound.length() == 0)
                return;
            TrackEdit edit(track, ZVSoundSelection::caret(position), task);
            edit.replace(ZVSoundSelection::caret(position), joined.sound,
                         droppedSoundOptions(*track, joined.sound.length()));
            edit.commit(localized(importName));
        },
        [&document, failures](TaskOutcome outcome) {
            if (outcome == TaskOutcome::Completed && !document.isClosed())
                tellFailures(document, *failures);
        });
}
