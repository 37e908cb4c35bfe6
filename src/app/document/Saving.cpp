// Saving a sound document: the panel with its format, the question about losses, and the write.

#include "app/document/ZVSoundDocument.h"
#include "app/document/ZVSoundSaveController.h"
#include "app/document/ZVTrackProxy.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/ByteNames.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace {

constexpr auto saveToFormat = "ZVSaveToFormat";

ReadableTracks snapshots(const Tracks& tracks)
{
    ReadableTracks taken;
    for (const TrackPtr& track : tracks)
        taken.push_back(track->snapshot());
    return taken;
}

} // namespace

bool ZVSoundDocument::mayCopySamples(const ZVSoundFormat* format, bool reencode) const
{
    // Only the file as it was read or last written holds the document's samples.
    return !reencode && format && format == format_ && !filePath().isEmpty()
           && format->properties().canEditMetadata && fileStamp_ && FileStamp::of(filePath()) == fileStamp_;
}

bool ZVSoundDocument::copiesSamples(const ZVSoundFormat* format, bool reencode) const
{
    // The file holds the effects rendered as they were, and they may have changed since.
    return mayCopySamples(format, reencode) && undo_.onlyMetadata()
           && std::ranges::none_of(tracks_, [](const TrackPtr& track) { return anyInUse(track->effects()); });
}

QStringList ZVSoundDocument::lossesOfSamples(const ZVSoundFormat* format, const Metadata& metadata,
                                             bool reencode) const
{
    // A copy of the file with new tags keeps every channel and every sample as it was.
    if (!format || copiesSamples(format, reencode))
        return {};
    QStringList losses;
    if (widerFile_.channels > 0)
        losses << localized("channels mixed", QString::number(widerFile_.channels));
    return losses + format->rewriteLosses(snapshots(tracks_), metadata);
}

std::optional<ZVSoundDocument::FileStamp> ZVSoundDocument::FileStamp::of(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileStamp{.size = qint64(status.st_size),
                     .modified = qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

void ZVSoundDocument::confirmReplacing(const std::function<void()>& write, const Completion& completion)
{
    // A file that is gone loses nothing when it is written anew.
    const auto now = FileStamp::of(filePath());
    if (!fileStamp_ || !now || *now == *fileStamp_)
        return write();
    const AlertInfo question{
        .mainMessage = localized("The file has been changed by another program since it was opened. "
                                 "Replace it?"),
        .secondaryMessage = localized("Replacing it loses the changes that the other program made."),
        .mainButton = localized("Replace"),
        .secondaryButton = localized("Cancel"),
    };
    ZVErrorPresenter::showInfo(question, mainWindow(), [=](AlertButton answer) {
        if (answer != AlertButton::Main)
            return completion(false);
        write();
    });
}

void ZVSoundDocument::confirmLosses(const QStringList& losses, const std::function<void()>& write,
                                    const Completion& completion)
{
    if (losses.isEmpty() || !defaults().boolForKey(setting::checkFaithfulness))
        return write();
    const AlertInfo question{
        .mainMessage = localized("Unfaithful representation proceed"),
        .secondaryMessage = ZVSoundSaveController::warningStringForWarnings(losses),
        .mainButton = localized("Yes"),
        .secondaryButton = localized("No"),
        .style = AlertStyle::Critical,
    };
    ZVErrorPresenter::showInfo(question, mainWindow(), [=](AlertButton answer) {
        if (answer == AlertButton::Secondary)
            return completion(false);
        write();
    });
}

void ZVSoundDocument::performSave(SaveOperation operation, Completion completion)
{
    Metadata metadata = metadata_;
    setMarkers(metadata, markers_.markers());

    if (operation == SaveOperation::Save) {
        QStringList losses = format_ ? format_->losses(snapshots(tracks_), metadata) : QStringList();
        losses += lossesOfSamples(format_, metadata);
        return confirmReplacing(
            [=, this] {
                confirmLosses(
                    losses, [=, this] { write(filePath(), operation, format_, metadata, completion); },
                    completion);
            },
            completion);
    }

    const ZVSoundFormat* format = format_;
    if (operation == SaveOperation::SaveTo) {
        if (const auto* remembered =
                ZVSoundFormatManager::sharedInstance().formatForName(defaults().stringForKey(saveToFormat)))
            format = remembered;
    }
    // The panel and its choices live only here, so a cancelled panel leaves the document's own format.
    QString name = filePath().isEmpty() ? metadata_.value(meta::title).toString()
                                        : QFileInfo(filePath()).completeBaseName();
    if (name.isEmpty())
        name = displayName();
    const auto choice = runSavePanel(
        mainWindow(), localized(operation == SaveOperation::SaveTo ? "Save a Copy" : "Save As"), metadata,
        format, snapshots(tracks_), filePath().isEmpty() ? QString() : folderOfPath(filePath()),
        QFileInfo(name).completeBaseName(), [this] { return !isClosed(); },
        [this](const ZVSoundFormat& chosen, const Metadata& settings, bool reencode) {
            return lossesOfSamples(&chosen, settings, reencode);
        });
    if (!choice)
        return completion(false);
    if (!choice->format) {
        ZVErrorPresenter::showMessage(localized("Korvane cannot write in this file format"), {},
                                      mainWindow());
        return completion(false);
    }
    if (operation == SaveOperation::SaveTo)
        defaults().setValue(saveToFormat, choice->format->formatName());
    write(choice->path, operation, choice->format, choice->metadata, completion, choice->settingsChosen);
}

void ZVSoundDocument::write(const QString& path, SaveOperation operation, const ZVSoundFormat* format,
                            const Metadata& metadata, const Completion& completion, bool reencode)
{
    if (!format || !format->properties().canWrite) {
        ZVErrorPresenter::showMessage(localized("Korvane cannot write in this file format"), {},
                                      mainWindow());
        return completion(false);
    }
    const QString existing = filePath();
    const bool sameFile = mayCopySamples(format, reencode);
    // Nobody was asked about what the file's samples lose, as they were to be copied: if they cannot be,
    // nothing is written before the person says so.
    const bool lossesUnasked = lossesOfSamples(format, metadata, reencode).isEmpty()
                               && !lossesOfSamples(format, metadata, true).isEmpty();
    auto wroteSamples = std::make_shared<bool>(false);
    auto mustAsk = std::make_shared<bool>(false);
    auto checkpoint = std::make_shared<decltype(undo_.checkpoint())>();
    auto tracks = std::make_shared<ReadableTracks>();
    auto task = std::make_shared<ZVFileTaskController>(path, mainWindow());
    task->setNotificationType(notificationType::fileOperation);
    savingNow_ = true;
    emit editedChanged();

    ::runTask(
        localized("Write file '%@'", QFileInfo(path).fileName()), task,
        [this, path, existing, format, metadata, sameFile, lossesUnasked, tracks, checkpoint, wroteSamples,
         mustAsk](ZVProcessing& work) {
            const AccessGuard access = access_.accessWithTask(work);
            // What is written is what is marked saved, as no edit can come between while the access is held.
            // Tags and markers alone may go into a copy of the file, if nothing audible changed since it
            // was read; an edit that ran while this save waited counts too.
            bool onlyMetadata = false;
            inMain([&] {
                *tracks = snapshots(tracks_);
                *checkpoint = undo_.checkpoint();
                onlyMetadata = sameFile && copiesSamples(format, false);
            });
            work.setTaskName(localized("Export to format: %@", format->localizedFormatName()));
            try {
                if (onlyMetadata && !tracks->empty()) {
                    // The copy keeps the file's rate, which a format may have chosen over the sound's.
                    Metadata tags = metadata;
                    tags[meta::originalSampleRate] = tracks->front()->sound().format().sampleRate;
                    if (format->setMetadata(tags, existing, path, work))
                        return;
                }
                if (lossesUnasked) {
                    *mustAsk = true;
                    return;
                }
                *wroteSamples = true;
                format->writeTracks(*tracks, path, metadata, work);
            } catch (const std::exception& failure) {
                // "Disk full." alone would not say that the save failed, nor which.
                const ZVError reason = ZVError::from(failure);
                throw ZVError(
                    localized("%@ %@",
                              localized("Creation of the file '%@' failed!", QFileInfo(path).fileName()),
                              reason.message()),
                    reason.code(), reason.domain());
            }
        },
        [=, this](TaskOutcome outcome) {
            savingNow_ = false;
            if (outcome == TaskOutcome::Completed && *mustAsk) {
                emit editedChanged();
                return confirmLosses(
                    lossesOfSamples(format, metadata, true),
                    [=, this] { write(path, operation, format, metadata, completion, true); }, completion);
            }
            const bool succeeded = outcome == TaskOutcome::Completed;
            // The file now holds what the document does.
            if (succeeded && *wroteSamples
                && (operation != SaveOperation::SaveTo || QFileInfo(path) == QFileInfo(widerFile_.path))
                && widerFile_.channels > 0) {
                widerFile_ = {};
                // Nor does the window still show a mix of more channels than its file holds.
                notice_.clear();
                emit noticeChanged();
            }
            if (succeeded && operation != SaveOperation::SaveTo) {
                Metadata adopted = metadata;
                if (*wroteSamples)
                    format->forgetRewritten(*tracks, adopted);
                adopted[meta::filesize] = QFileInfo(path).size();
                setMetadata(adopted);
                format_ = format;
                setFilePath(path);
                fileStamp_ = FileStamp::of(path);
                undo_.markSaved(*checkpoint);
                // New documents start in the format of the last save as that wrote its file.
                if (operation == SaveOperation::SaveAs)
                    defaults().setValue(setting::defaultFormat, format->formatName());
            }
            emit editedChanged();
            completion(succeeded);
        });
}

void ZVSoundDocument::saveSegment(Frame from, Frame to, const QString& path, const Metadata& metadata,
                                  const ZVSoundFormat& format, ZVProcessing& task) const
{
    if (!format.properties().canWrite)
        throw ZVError(localized("Korvane cannot write in this file format"));
    ReadableTracks pieces;
    for (const ReadableTrackPtr& track : inMain([&] { return snapshots(tracks_); })) {
        if (track->offset() <= to && track->endPos() >= from)
            pieces.push_back(std::make_shared<ZVTrackProxy>(track, from, to));
    }
    format.writeTracks(pieces, path, metadata, task);
}
