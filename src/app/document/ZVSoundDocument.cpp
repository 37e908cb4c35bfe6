#include "app/document/ZVSoundDocument.h"

#include "app/document/ZVDocumentController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/TempFilesFolder.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/playback/MixTracks.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/tasks/ReadSlots.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <cerrno>

namespace {

/// Seconds between building a read document's window and showing it.
constexpr double showDelay = 0.001;

ZVSoundDocument::WindowMaker& windowMaker()
{
    static ZVSoundDocument::WindowMaker maker;
    return maker;
}

int channelsOf(const Tracks& tracks)
{
    int channels = 0;
    for (const TrackPtr& track : tracks)
        channels += track->sound().quality().channels;
    return channels;
}

/// Several tracks of a file become one, as the document shows files. Each goes where its placement code
/// puts it, so that the channels of a surround file land left, right or in the middle of a stereo mix
/// instead of all on top of each other in the first track's channels; all are made quieter together
/// so that the mix does not clip.
Tracks mixedDown(Tracks tracks, ZVProcessing& task)
{
    if (tracks.size() < 2)
        return tracks;
    task.setTaskName(localized("Convert multitrack file to single track"));
    const IndeterminatePhase mixing(task);
    const float gain = mixDownGain(readable(tracks));
    for (const TrackPtr& track : tracks)
        track->metadata().setValueWithoutUndo(trackKey::volume, track->gain() * gain);
    const SourcePtr mix = mixTracks(readable(tracks));
    const ZVSoundQuality quality = ZVSoundQuality::qualityWithFormat(mix->format());
    return {ZVTrack::trackForSound(ZVSound::soundFromSource(mix, quality, task))};
}

} // namespace

void ZVSoundDocument::setWindowMaker(WindowMaker maker)
{
    windowMaker() = std::move(maker);
}

ZVSoundDocument::ZVSoundDocument()
{
    makeBlank();
    ZVSoundQuality quality = ZVSoundQuality::defaultQuality();
    metadata_[meta::bitdepth] = quality.bytes * 8;
    quality.bytes = 4;
    addTrack(ZVTrack::trackForSound(ZVSound::soundWithQuality(quality)));
    undo_.removeAllActions();
    createdEmpty_ = true;
    ready_ = true;
}

ZVSoundDocument::ZVSoundDocument(Tracks tracks, Metadata metadata)
{
    makeBlank();
    markers_.replaceMarkersWith(markersIn(metadata));
    metadata.remove(meta::markerList);
    metadata_.insert(metadata);
    for (const TrackPtr& track : tracks)
        addTrack(track);
    undo_.removeAllActions();
    // Nothing of it is in a file yet, so closing must ask.
    undo_.markEdited();
    ready_ = true;
}

ZVSoundDocument::~ZVSoundDocument()
{
    prepareToClose();
    for (const TrackPtr& track : tracks_)
        wireOut(track);
}

void ZVSoundDocument::makeBlank()
{
    markers_.setUndoManager(&undo_);
    undo_.setLevelsOfUndo(defaults().intForKey(setting::undoDepth));
    defaults().observe({setting::undoDepth}, this,
                       [this] { undo_.setLevelsOfUndo(defaults().intForKey(setting::undoDepth)); });
    // Without a tempo of its own the document counts in the person's default one.
    defaults().observe({setting::defaultRhythm}, this, [this] {
        if (!metadata_.contains(meta::beats))
            applyBeats();
    });
    connect(&undo_, &ZVUndoManager::changed, this, &ZVDocument::editedChanged);
    connect(&markers_, &ZVMarkerList::changed, this, &ZVSoundDocument::markersChanged);
    const auto& formats = ZVSoundFormatManager::sharedInstance();
    format_ = formats.defaultFormat();
    if (!format_)
        format_ = formats.formatForExtension("aif");
    registerCommands();
    streamer_ = ZVLocalStreamer::streamerWithName(displayName(), QString::asprintf("%p", this));
    connect(this, &ZVDocument::nameChanged, this, [this] { streamer_->setName(displayName()); });
}

ZVSoundDocument& ZVSoundDocument::show(std::unique_ptr<ZVSoundDocument> document)
{
    auto& added = ZVDocumentController::sharedInstance().addDocument(std::move(document));
    added.makeWindow();
    added.showWindows();
    // With the window laid out at its size, so that the whole sound fits the width it will have.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    added.fitWhenFirstShown();
    return added;
}

// Reading

ZVSoundDocument& ZVSoundDocument::openFile(const QString& path)
{
    return ZVDocumentController::sharedInstance().addDocument(startReading(path));
}

void ZVSoundDocument::registerDocumentType()
{
    ZVDocumentController::sharedInstance().registerType({
        .name = "Sound",
        .makeUntitled =
            [] {
                auto document = std::make_unique<ZVSoundDocument>();
                document->makeWindow();
                return std::unique_ptr<ZVDocument>(std::move(document));
            },
        .reads =
            [](const QString& path) {
                return ZVSoundFormatManager::sharedInstance().formatForFile(path) != nullptr;
            },
        .makeForFile = [](const QString& path) { return std::unique_ptr<ZVDocument>(startReading(path)); },
        .documentFromSource =
            [](std::shared_ptr<ZVAudioSource> source, ZVSoundQuality quality, const QString& name) {
                auto sound = std::make_shared<SoundPtr>();
                ::runTask(
                    localized("Import Sound"),
                    [=](ZVProcessing& task) { *sound = ZVSound::soundFromSource(source, quality, task); },
                    [=](TaskOutcome outcome) {
                        if (outcome != TaskOutcome::Completed || !*sound)
                            return;
                        auto& document =
                            show(std::make_unique<ZVSoundDocument>(Tracks{ZVTrack::trackForSound(*sound)}));
                        document.setUntitledName(name);
                    });
            },
    });
}

std::unique_ptr<ZVSoundDocument> ZVSoundDocument::startReading(const QString& path)
{
    auto blank = std::make_unique<ZVSoundDocument>(Tracks{});
    blank->ready_ = false;
    blank->undo_.markSaved(blank->undo_.checkpoint());
    blank->setFilePath(path);
    blank->read(path, false);
    return blank;
}

void ZVSoundDocument::revertToSaved()
{
    stopSound();
    read(filePath(), true);
}

void ZVSoundDocument::read(const QString& path, bool reverting)
{
    const QString name = QFileInfo(path).fileName();
    auto task = std::make_shared<ZVFileTaskController>(path);
    task->setNotificationType(notificationType::fileOperation);
    auto contents = std::make_shared<std::optional<ZVSoundFormatManager::Opened>>();
    // Before reading, so that a change made meanwhile counts as one since the file was opened.
    auto stamp = std::make_shared<std::optional<FileStamp>>(FileStamp::of(path));
    // Closing waits for the reader, which may not have asked for access yet when the person closes.
    ++*readers_;
    if (reverting) {
        savingNow_ = true;
        emit editedChanged();
    }
    ::runTask(
        localized("Open file '%@'", name), task,
        [this, path, contents, readers = readers_](ZVProcessing& work) {
            const auto done = qScopeGuard([&] { --*readers; });
            // The document's access, so that closing it cancels the read.
            const AccessGuard access = access_.accessWithTask(work);
            const ReadSlots::Slot slot(ReadSlots::shared(), path, work);
            try {
                if (const ZVSoundFormat* format = ZVSoundFormatManager::sharedInstance().formatForFile(path))
                    work.setTaskName(localized("Import from format: %@", format->localizedFormatName()));
                auto opened = ZVSoundFormatManager::sharedInstance().readFile(path, work);
                SoundFile& file = opened.contents;
                const int held = std::max(file.fileChannels, channelsOf(file.tracks));
                file.tracks = mixedDown(std::move(file.tracks), work);
                // Saving over the file would lose the rest, so the document keeps the count.
                file.fileChannels = held > channelsOf(file.tracks) ? held : 0;
                *contents = std::move(opened);
            } catch (const std::exception& failure) {
                qCInfo(ZVLogger).noquote() << "Error opening file:" << failure.what();
                const ZVError reason = ZVError::from(failure);
                // Reading writes only the sound's temporary files, and the person can choose their disk.
                if (reason.code() == ENOSPC || reason.code() == EDQUOT)
                    ZVErrorPresenter::showMessage(localized("The disk for temporary files is full."),
                                                  localized("Temp files disk full", tempFilesVolumeName()));
                else
                    ZVErrorPresenter::showMessage(localized("An error occured while reading the file."),
                                                  reason.message());
                throw Cancelled();
            }
        },
        [self = QPointer(this), path, contents, stamp, reverting](TaskOutcome outcome) {
            if (!self || self->isClosed())
                return;
            if (reverting) {
                self->savingNow_ = false;
                emit self->editedChanged();
            }
            // A document that cannot read its file again stays as it was.
            if (outcome != TaskOutcome::Completed || !*contents)
                return reverting ? void() : self->close();
            if (reverting) {
                for (const TrackPtr& track : Tracks(self->tracks_))
                    self->takeOutTrack(track);
            }
            self->fileStamp_ = *stamp;
            self->finishRead(path, (*contents)->format, std::move((*contents)->contents));
        });
}

void ZVSoundDocument::finishRead(const QString& path, const ZVSoundFormat* format, SoundFile contents)
{
    format_ = format;
    Metadata metadata = std::move(contents.metadata);
    metadata[meta::filesize] = QFileInfo(path).size();
    markers_.replaceMarkersWith(markersIn(metadata));
    metadata.remove(meta::markerList);
    metadata_ = std::move(metadata);
    for (const TrackPtr& track : contents.tracks)
        addTrack(track);
    widerFile_ = contents.fileChannels > 0 ? WiderFile{path, contents.fileChannels} : WiderFile{};
    notice_ = widerFile_.channels > 0
                  ? localized("channels mixed on open", QString::number(widerFile_.channels))
                  : QString();
    emit noticeChanged();
    undo_.removeAllActions();
    if (!format_->properties().canWrite) {
        // Saving would need another format, so the file is not this document's any more; its name stays.
        format_ = nullptr;
        setUntitledName(QFileInfo(filePath()).completeBaseName());
        setFilePath({});
        undo_.markEdited();
    } else {
        undo_.markSaved(undo_.checkpoint());
    }
    ready_ = true;
    makeWindow();
    // Shown on a later turn of the event loop, so that the program answers between building the window
    // and showing it: by a timer, since the calls posted in one turn may all run before the next.
    inMainAfter(showDelay, this, [this, statedFrames = contents.statedFrames] {
        if (isClosed())
            return;
        showWindows();
        // A file read again is shown whole again.
        wasEmpty_ = true;
        fitWhenFirstShown();
        if (statedFrames > 0) {
            // Else a cut download would look whole.
            const auto seconds = [this](Frame frames) {
                return QString::number(double(frames) / rate(), 'f', 2);
            };
            ZVErrorPresenter::showMessage(
                localized("The file ended early."),
                localized("file ended early", seconds(length()), seconds(statedFrames)), mainWindow());
        }
    });
}

void ZVSoundDocument::fitWhenFirstShown()
{
    // A sound that comes before its window, or into an empty one, is first shown whole.
    if (wasEmpty_ && length() > 0 && mainWindow()) {
        wasEmpty_ = false;
        emit fitSoundToView();
    }
}

void ZVSoundDocument::makeWindow()
{
    if (ready_ && !mainWindow() && windowMaker())
        setMainWindow(windowMaker()(*this));
    emit changed();
}

// Tracks

TrackPtr ZVSoundDocument::trackForSound(const ZVSound& sound) const
{
    const auto found =
        std::ranges::find_if(tracks_, [&](const TrackPtr& track) { return &track->sound() == &sound; });
    return found == tracks_.end() ? nullptr : *found;
}

void ZVSoundDocument::addTrack(TrackPtr track)
{
    addTrack(std::move(track), int(tracks_.size()));
}

void ZVSoundDocument::addTrack(TrackPtr track, int index)
{
    if (!track)
        return;
    undo_.registerUndo(localized("Add Track"), [this, track] { removeTrack(track); });
    insertTrack(track, std::clamp(index, 0, int(tracks_.size())));
    setCurrentTrack(track);
    trackChanged();
}

void ZVSoundDocument::removeTrack(const TrackPtr& track)
{
    const auto found = std::ranges::find(tracks_, track);
    if (found == tracks_.end())
        return;
    stopSound();
    const int index = int(found - tracks_.begin());
    undo_.registerUndo(localized("Delete Track"), [this, track, index] { addTrack(track, index); });
    takeOutTrack(track);
    if (tracks_.empty())
        return close();
    trackChanged();
}

void ZVSoundDocument::replaceTracks(const Tracks& old, const Tracks& replacements, const QString& undoName)
{
    stopSound();
    // Undoing brings back only those that were here.
    Tracks present;
    std::ranges::copy_if(old, std::back_inserter(present), [this](const TrackPtr& track) {
        return std::ranges::find(tracks_, track) != tracks_.end();
    });
    undo_.registerUndo(undoName, [=, this] { replaceTracks(replacements, present, undoName); });
    int index = int(tracks_.size());
    bool found = false;
    for (const TrackPtr& track : old) {
        const auto place = std::ranges::find(tracks_, track);
        if (place == tracks_.end())
            continue;
        found = true;
        index = std::min(index, int(place - tracks_.begin()));
    }
    if (!found)
        index = 0;
    for (const TrackPtr& track : old) {
        if (std::ranges::find(tracks_, track) != tracks_.end())
            takeOutTrack(track);
    }
    for (const TrackPtr& track : replacements)
        insertTrack(track, index++);
    if (!currentTrack_ && !tracks_.empty())
        setCurrentTrack(tracks_.back());
    trackChanged();
}

void ZVSoundDocument::shiftTrack(const TrackPtr& track, Frame frames)
{
    if (!track || frames == 0)
        return;
    const UndoGroup step(&undo_, localized("Shift Track"));
    undo_.registerUndo(localized("Shift Track"), [=, this] { shiftTrack(track, -frames); });
    track->setOffset(track->offset() + frames);
    // The earliest track always starts the document.
    Frame earliest = std::numeric_limits<Frame>::max();
    for (const TrackPtr& each : tracks_)
        earliest = std::min(earliest, each->offset());
    if (earliest != 0 && !tracks_.empty()) {
        for (const TrackPtr& each : tracks_)
            each->setOffset(each->offset() - earliest);
    }
}

void ZVSoundDocument::moveTrack(const TrackPtr& track, int index)
{
    const auto found = std::ranges::find(tracks_, track);
    if (found == tracks_.end() || found - tracks_.begin() == index)
        return;
    const int old = int(found - tracks_.begin());
    undo_.registerUndo(localized("Move Track"), [=, this] { moveTrack(track, old); });
    tracks_.erase(found);
    tracks_.insert(tracks_.begin() + std::clamp(index, 0, int(tracks_.size())), track);
    emit trackMoved(track, index);
}

void ZVSoundDocument::insertTrack(const TrackPtr& track, int index)
{
    wireIn(track);
    tracks_.insert(tracks_.begin() + index, track);
    emit trackAdded(track, index);
}

void ZVSoundDocument::takeOutTrack(const TrackPtr& removed)
{
    // A copy, since the one passed may be the current track, which changes below.
    const TrackPtr track = removed;
    wireOut(track);
    std::erase(tracks_, track);
    if (track == currentTrack_)
        setCurrentTrack(tracks_.empty() ? nullptr : tracks_.back());
    emit trackRemoved(track);
}

void ZVSoundDocument::wireIn(const TrackPtr& track)
{
    track->setOwner(this);
    track->setBeats(float(beats()));
    connect(&track->sound(), &ZVSound::changed, this, &ZVSoundDocument::trackChanged);
    connect(track.get(), &ZVTrack::offsetChanged, this, &ZVSoundDocument::trackChanged);
    connect(track.get(), &ZVTrack::swapped, this,
            [this, raw = track.get()](const ZVSoundSelection& range, Frame newLength) {
                if (const TrackPtr marked = markerTrack(); marked.get() == raw)
                    markers_.followSwap(range, newLength, tracks_.size() > 1);
            });
}

void ZVSoundDocument::wireOut(const TrackPtr& track)
{
    disconnect(&track->sound(), nullptr, this, nullptr);
    disconnect(track.get(), nullptr, this, nullptr);
    track->setOwner(nullptr);
}

void ZVSoundDocument::setCurrentTrack(const TrackPtr& track)
{
    if (track == currentTrack_)
        return;
    currentTrack_ = track;
    emit currentTrackChanged(track);
}

TrackPtr ZVSoundDocument::markerTrack() const
{
    const auto found = std::ranges::find_if(tracks_.rbegin(), tracks_.rend(),
                                            [](const TrackPtr& track) { return track->offset() == 0; });
    return found == tracks_.rend() ? nullptr : *found;
}

Frame ZVSoundDocument::length() const
{
    Frame longest = 0;
    for (const TrackPtr& track : tracks_)
        longest = std::max(longest, track->endPos());
    return longest;
}

double ZVSoundDocument::rate() const
{
    return tracks_.empty() ? 44100 : tracks_.back()->sound().quality().rate;
}

int ZVSoundDocument::bits() const
{
    if (const QVariant stored = metadata_.value(meta::bitdepth); stored.isValid())
        return stored.toInt();
    return tracks_.empty() ? 16 : tracks_.back()->sound().quality().bytes * 8;
}

QString ZVSoundDocument::documentQualityString() const
{
    return localized("%d Bit / %0.01f kHz", bits(), rate() / 1000);
}

void ZVSoundDocument::trackChanged()
{
    // The depth shown is the one a save writes: a document made from tracks alone keeps the depth of
    // its last track, so that the save settings need not fall back on one of their own.
    if (!tracks_.empty() && !metadata_.contains(meta::bitdepth))
        metadata_[meta::bitdepth] = tracks_.back()->sound().quality().bytes * 8;
    const Frame now = length();
    if (now == 0)
        wasEmpty_ = true;
    fitWhenFirstShown();
    if (now > 0 && !isClosed())
        streamer_->registerStreamer();
    else
        streamer_->unregisterStreamer();
    emit changed();
    emit editedChanged();
    // Each jump starts the sound again from the present position, which a stroke of the pencil would do
    // at every movement of the mouse.
    jumpPending_ = jumpsHeld_;
    followPlayRange(!jumpsHeld_);
}

void ZVSoundDocument::holdPlaybackJumps(bool held)
{
    jumpsHeld_ = held;
    if (!held && std::exchange(jumpPending_, false))
        followPlayRange(true);
}

// Metadata

double ZVSoundDocument::beats() const
{
    const QVariant own = metadata_.value(meta::beats);
    return own.isValid() ? own.toDouble() : defaults().floatForKey(setting::defaultRhythm, 90);
}

void ZVSoundDocument::setBeats(double bpm)
{
    metadata_[meta::beats] = bpm;
    applyBeats();
}

void ZVSoundDocument::applyBeats()
{
    const double bpm = beats();
    for (const TrackPtr& track : tracks_)
        track->setBeats(float(bpm));
    emit beatsChanged(bpm);
}

void ZVSoundDocument::setMetadata(Metadata metadata)
{
    metadata.remove(meta::markerList);
    metadata_ = std::move(metadata);
    applyBeats();
}

void ZVSoundDocument::setUndoMetadata(Metadata metadata)
{
    if (metadata == metadata_)
        return;
    undo_.registerUndo(
        localized("Change Metadata"), [this, old = metadata_] { setUndoMetadata(old); },
        ZVUndoManager::Change::Metadata);
    setMetadata(std::move(metadata));
    emit changed();
}

bool ZVSoundDocument::isDocumentEdited() const
{
    // Only the untitled one: emptied once it has a file, it no longer shows what the file holds.
    if (createdEmpty_ && filePath().isEmpty() && length() == 0)
        return false;
    return undo_.isEdited();
}

Tracks ZVSoundDocument::stopRunningTake()
{
    return holdsRunningTake() ? runningTake_.stop() : Tracks();
}

void ZVSoundDocument::keepRunningTake(const std::function<void()>& then)
{
    if (!holdsRunningTake())
        return then();
    runningTake_.keep(then);
}

QWidget* ZVSoundDocument::questionWindow() const
{
    QWidget* panel = holdsRunningTake() ? runningTake_.panel() : nullptr;
    return panel ? panel : mainWindow();
}

void ZVSoundDocument::runTask(const QString& name, TaskWork work, TaskCompletion completion)
{
    ::runTask(
        name, mainWindow(),
        [this, work = std::move(work)](ZVProcessing& task) {
            const AccessGuard access = access_.accessWithTask(task);
            work(task);
        },
        whileOpen(std::move(completion)));
}

void ZVSoundDocument::runFileTask(const QString& name, const QString& path, TaskWork work, bool asSave,
                                  TaskCompletion completion)
{
    auto task = std::make_shared<ZVFileTaskController>(path, mainWindow());
    task->setNotificationType(notificationType::fileOperation);
    if (asSave) {
        savingNow_ = true;
        emit editedChanged();
    }
    ::runTask(
        name, task,
        [this, work = std::move(work)](ZVProcessing& running) {
            const AccessGuard access = access_.accessWithTask(running);
            work(running);
        },
        whileOpen([this, asSave, completion = std::move(completion)](TaskOutcome outcome) {
            if (asSave) {
                savingNow_ = false;
                emit editedChanged();
            }
            if (completion)
                completion(outcome);
        }));
}

TaskCompletion ZVSoundDocument::whileOpen(TaskCompletion completion)
{
    // A task that a close cancelled may end after the document is gone.
    return [self = QPointer(this), completion = std::move(completion)](TaskOutcome outcome) {
        if (self && completion)
            completion(outcome);
    };
}

void ZVSoundDocument::prepareToClose()
{
    if (player_)
        player_->stop();
    streamer_->unregisterStreamer();
    auto& controller = ZVKorvaneController::sharedInstance();
    if (controller.currentStreamer() == streamer_)
        controller.setCurrentStreamer(nullptr);
    access_.cancelAllTasks();
    waitUntil([readers = readers_] { return *readers == 0; });
}

void ZVSoundDocument::registerCommands()
{
    registerEditCommands();
    registerClipboardCommands();
    registerPlaybackCommands();
    registerSelectionCommands();
}
