#pragma once

#include "app/document/ZVDocument.h"
#include "framework/core/Metadata.h"
#include "framework/formats/ZVSoundFormatReader.h"
#include "framework/model/ZVMarkerList.h"
#include "framework/model/ZVTrack.h"
#include "framework/tasks/RunTask.h"
#include "framework/tasks/ZVAccessController.h"

#include <atomic>

class ZVLocalStreamer;
class ZVMixerPlayer;
class ZVTrackReader;
struct PasteOverSettings;
class ZVSoundFormat;
struct Command;
struct CommandState;

/// A document of one or more tracks, read from and saved to a sound file. Main thread, except where said.
///
/// Every edit of the samples runs as a task that holds the document's access, and is one undo step.
/// The window is made by whoever `setWindowMaker` names, and follows the signals below.
class ZVSoundDocument final : public ZVDocument, public TrackOwner {
    Q_OBJECT

public:
    using WindowMaker = std::function<std::unique_ptr<QMainWindow>(ZVSoundDocument&)>;
    /// Set once at start-up by the part of the program that knows the window.
    static void setWindowMaker(WindowMaker maker);

    /// A new untitled document with one empty track, which counts as unedited while it stays empty.
    ZVSoundDocument();
    /// An untitled document with these tracks, which counts as edited until it is saved.
    explicit ZVSoundDocument(Tracks tracks, Metadata metadata = {});
    ~ZVSoundDocument() override;

    /// Reads the file in the background into a new document, which gets its window once it has read; a
    /// failure is told to the person and closes the document. Returns at once.
    static ZVSoundDocument& openFile(const QString& path);
    /// The same, for a caller that adds the document to the document controller itself.
    static std::unique_ptr<ZVSoundDocument> startReading(const QString& path);
    /// Tells the document controller how to make, open and import sound documents.
    static void registerDocumentType();
    /// Adds a new document to the document controller and shows its window.
    static ZVSoundDocument& show(std::unique_ptr<ZVSoundDocument> document);

    bool isReady() const { return ready_; }

    // Tracks
    const Tracks& tracks() const { return tracks_; }
    /// The first track that holds that very sound.
    TrackPtr trackForSound(const ZVSound& sound) const;
    void addTrack(TrackPtr track);
    void addTrack(TrackPtr track, int index);
    /// Removing the last track closes the document.
    void removeTrack(const TrackPtr& track);
    /// One undo step; new tracks go where the first old one stood.
    void replaceTracks(const Tracks& old, const Tracks& replacements, const QString& undoName);
    void moveTrack(const TrackPtr& track, int index);
    /// Moves the track in time, as one undo step; then the earliest track is moved to the start, and
    /// the others with it.
    void shiftTrack(const TrackPtr& track, Frame frames);
    /// A copy in the document's rate and sample size, made in the background and added at the index;
    /// then, in the same undo step, `added` runs on the main thread.
    void copyTrack(const TrackPtr& source, int index, std::function<void()> added = {});
    /// The current selection's time range, out of every track, as one undo step.
    void deleteAll();
    void clearEnvelopes();
    /// Renders the volume and panning envelopes into the samples, and leaves them flat.
    void applyEnvelopes();
    /// Opens the mix of all tracks, with the document's tags and markers, as a new document.
    void bounceToNewDocument();

    TrackPtr currentTrack() const { return currentTrack_; }
    void setCurrentTrack(const TrackPtr& track);
    /// The last track at offset 0: the one whose edits the document's markers follow.
    TrackPtr markerTrack() const;

    /// The largest end of a track, in document frames.
    Frame length() const;
    double rate() const;
    int bits() const;
    /// The tempo in beats per minute: the document's own, or else the person's default.
    double beats() const;
    /// Becomes the document's own tempo, and every track's.
    void setBeats(double bpm);
    /// "16 Bit / 44.1 kHz".
    QString documentQualityString() const;

    // Metadata and markers
    const Metadata& metadata() const { return metadata_; }
    void setMetadata(Metadata metadata);
    /// As one undo step "Change Metadata".
    void setUndoMetadata(Metadata metadata);
    ZVMarkerList& markers() { return markers_; }
    const ZVSoundFormat* format() const { return format_; }

    /// Writes the document frames from..to as a file of their own; tracks keep their envelopes. The caller
    /// holds the access, on the task's thread.
    void saveSegment(Frame from, Frame to, const QString& path, const Metadata& metadata,
                     const ZVSoundFormat& format, ZVProcessing& task) const;

    ZVUndoManager& undoManager() override { return undo_; }
    ExclusiveAccess& accessController() override { return access_; }
    ZVAccessController& access() { return access_; }
    QWidget* window() const override { return mainWindow(); }

    bool isDocumentEdited() const override;

    /// What the recording into this document offers of a take that is not in it yet.
    struct RunningTake {
        std::function<bool()> held;
        std::function<void(std::function<void()>)> keep;
        /// Stops the recording and gives its tracks as they were recorded.
        std::function<Tracks()> stop;
        /// The recording's panel, over the window.
        std::function<QWidget*()> panel;
    };
    void setRunningTake(RunningTake take) { runningTake_ = std::move(take); }
    bool holdsRunningTake() const override { return runningTake_.held && runningTake_.held(); }
    /// For an ending without a quit: the take so far, which is then no longer recorded.
    Tracks stopRunningTake();
    /// While the file is written, or read again to revert: the commands that change the document are
    /// disabled then, since a save must mark saved what it wrote, and the tracks that an edit would change
    /// are about to be replaced by those read.
    bool isSavingNow() const { return savingNow_; }
    /// What the person should know of the file as it was opened, for the window to show; empty for
    /// nothing.
    const QString& notice() const { return notice_; }
    /// Whether the tracks may be changed on the main thread, outside a task: not while a task holds the
    /// samples, since its result would be built on what they were, nor while the file is written or read
    /// again.
    bool mayEditByHand() const { return !access_.beingAccessed() && !savingNow_; }

    /// Runs the work as a task named `name` that holds the document's access, shown over the window.
    /// `completion` runs on the main thread however the task ended.
    void runTask(const QString& name, TaskWork work, TaskCompletion completion = {});
    /// The same for a task that writes the file at `path`, which says so when it ends. With `asSave` the
    /// document counts as saving until then, so that no edit starts meanwhile.
    void runFileTask(const QString& name, const QString& path, TaskWork work, bool asSave = false,
                     TaskCompletion completion = {});

    // Playback
    ZVMixerPlayer& player();
    /// Carries what the player plays to whoever records it; registered while the document holds sound.
    const std::shared_ptr<ZVLocalStreamer>& streamer() const { return streamer_; }
    bool isPlaying() const;
    /// Plays the current track's selection, or all from the start when it is empty.
    void playSound();
    /// Only the current track, from its caret to the end.
    void playFromCurrent();
    void stopSound();
    void togglePause();
    /// While held, a change of the samples does not make playing start again from the present position;
    /// one jump on release lets the changes be heard.
    void holdPlaybackJumps(bool held);
    /// Document frames.
    Frame playPosition() const;
    /// What playing runs through now, in document frames, after the person's settings for selections.
    /// While playing, it keeps to the way playing began: the selection, all, or from the caret on.
    std::pair<Frame, Frame> playRange() const;
    /// While playing, the range follows the selection and the length as they are now, and the player
    /// hears the edits at once. A selection being dragged is taken in when the drag ends.
    void adjustPlayerEnd();
    bool loopPlayback() const { return metadata_.value(meta::loopPlayback).toBool(); }
    void setLoopPlayback(bool loop);

    // Selection and clips
    /// Whether the track's first clip may be dragged elsewhere, and a clip at that track frame.
    bool canMoveFirstClip(const TrackPtr& track) const;
    bool canMoveClip(const TrackPtr& track, Frame location) const;
    /// The selection that a clip dropped into the track should get; by default against its present one.
    ZVSoundSelection adjustSelection(const ZVSoundSelection& wanted, const TrackPtr& track,
                                     std::optional<ZVSoundSelection> old = {}) const;
    /// The current selection, in document time, on every track, within its clips.
    void mapSelectionToAll();
    /// Asks for a time, and puts the caret there, or with `extend` the selection's nearer end.
    void goTo(bool extend);
    /// Splits the clip at both edges of the selection.
    void splitClip();
    enum class ClipJoin { Before, After, All };
    void joinClips(ClipJoin which);

    /// Mixes the clipboard's sound over the track from its caret on, as one task and undo step.
    void pasteOver(const TrackPtr& track, const ClipboardContent& content, const PasteOverSettings& settings);

signals:
    void trackAdded(const TrackPtr& track, int index);
    void trackRemoved(const TrackPtr& track);
    void trackMoved(const TrackPtr& track, int index);
    void currentTrackChanged(const TrackPtr& track);
    /// The length or quality may have changed.
    void changed();
    /// The window should bring the range, in the track's frames, into view.
    void showSelection(const ZVSoundSelection& selection, Frame offset);
    /// The window should show all of the sound, as it does once a document that was empty has some.
    void fitSoundToView();
    void playingChanged(bool playing, bool allViews);
    /// The range that playing runs through, in document frames, and whether it loops.
    void playRangeChanged(Frame from, Frame to, bool loop);
    void markersChanged();
    void noticeChanged();
    void beatsChanged(double bpm);

private:
    void makeBlank();
    void wireIn(const TrackPtr& track);
    void wireOut(const TrackPtr& track);
    void insertTrack(const TrackPtr& track, int index);
    void takeOutTrack(const TrackPtr& track);
    /// The completion, which is left out once the document is gone.
    TaskCompletion whileOpen(TaskCompletion completion);
    void trackChanged();
    /// Gives every track the document's tempo and announces it.
    void applyBeats();
    /// In the background; a document that is not reverting closes when the file cannot be read.
    void read(const QString& path, bool reverting);
    void finishRead(const QString& path, const ZVSoundFormat* format, SoundFile contents);
    void revertToSaved() override;
    void makeWindow();
    /// Shows the whole sound once the window and a sound are both there.
    void fitWhenFirstShown();
    void registerCommands();

    void performSave(SaveOperation operation, Completion completion) override;
    /// Whether a save in that format may copy the file's samples as they lie, writing only the tags.
    bool mayCopySamples(const ZVSoundFormat* format, bool reencode) const;
    /// Whether that save copies the file's samples as they lie, as nothing audible changed since it was read.
    bool copiesSamples(const ZVSoundFormat* format, bool reencode) const;
    /// What a save in that format loses of the file read besides what the format cannot hold: the
    /// channels mixed when it was opened, and whatever a write of its samples anew changes. Nothing when
    /// the save copies the samples.
    QStringList lossesOfSamples(const ZVSoundFormat* format, const Metadata& metadata,
                                bool reencode = false) const;
    /// Asks before a save writes over a file that another program has changed since.
    void confirmReplacing(const std::function<void()>& write, const Completion& completion);
    /// Writes at once when nothing is lost, or when the person says yes to the losses.
    void confirmLosses(const QStringList& losses, const std::function<void()>& write,
                       const Completion& completion);
    /// With `reencode`, the sound is written anew even where the tags alone could be rewritten.
    void write(const QString& path, SaveOperation operation, const ZVSoundFormat* format,
               const Metadata& metadata, const Completion& completion, bool reencode = false);
    void prepareToClose() override;
    void keepRunningTake(const std::function<void()>& then) override;
    QWidget* questionWindow() const override;

    // Editing and the clipboard
    using TrackEditWork = std::function<void(const TrackPtr&, const ZVSoundSelection&, ZVProcessing&)>;
    /// On the current track's selection as it is now; one task, and one undo step.
    void runEdit(const QString& name, const TrackEditWork& edit, bool moveToSelection = false);
    bool hasSelection() const;
    void bounceTrack();
    void copySelection(bool cutToo);
    void paste();
    void pasteOver();
    /// A new track at the caret, of the clipboard's sound and markers.
    void pasteToNewTrack();
    /// Opens the selection as a new document, without touching the clipboard.
    void copyToNewDocument(bool cutToo);
    using PlayReaders = std::vector<std::shared_ptr<ZVTrackReader>>;
    PlayReaders preparePlayer(Frame from, Frame to, Frame jump);
    enum class PlayType { EmptySelection, Selection, FromCaret };
    std::pair<Frame, Frame> playRange(PlayType type) const;
    /// With `jump`, playing goes on from where it is, through the sound as it is now.
    void followPlayRange(bool jump);
    /// Whether a change of the samples waited to be heard while jumps were held.
    bool jumpsHeld_ = false;
    bool jumpPending_ = false;
    void startPlayer();
    /// A command of this document, which rests while the document is being saved.
    void handleDocumentCommand(const Command& command, std::function<void()> perform,
                               std::function<CommandState()> validate);
    void registerEditCommands();
    void registerClipboardCommands();
    void registerPlaybackCommands();
    void registerSelectionCommands();

    Tracks tracks_;
    TrackPtr currentTrack_;
    Metadata metadata_;
    ZVAccessController access_;
    ZVUndoManager undo_{&access_};
    ZVMarkerList markers_;
    const ZVSoundFormat* format_ = nullptr;
    ZVMixerPlayer* player_ = nullptr;
    std::shared_ptr<ZVLocalStreamer> streamer_;
    /// Reads of the file that have not ended, some perhaps not yet begun.
    std::shared_ptr<std::atomic<int>> readers_ = std::make_shared<std::atomic<int>>(0);
    TrackPtr playingTrack_;
    PlayType playType_ = PlayType::EmptySelection;
    /// Those of the present playing, in track order.
    PlayReaders trackReaders_;
    Frame startPlayPos_ = 0;
    Frame endPlayPos_ = 0;
    /// A file read that holds more channels than the document keeps, and so loses some if saved over.
    struct WiderFile {
        QString path;
        int channels = 0;
    } widerFile_;
    /// The file as it was read or last written, to tell when another program has changed it since.
    struct FileStamp {
        qint64 size = -1;
        qint64 modified = 0;
        static std::optional<FileStamp> of(const QString& path);
        bool operator==(const FileStamp&) const = default;
    };
    std::optional<FileStamp> fileStamp_;
    RunningTake runningTake_;
    QString notice_;
    bool ready_ = false;
    bool createdEmpty_ = false;
    /// No sound has been shown whole in the window yet, or the sound became empty since.
    bool wasEmpty_ = true;
    std::atomic<bool> savingNow_ = false;
};
