#include "app/recording/ZVSoundRecordController.h"

#include "app/document/ZVSoundDocument.h"
#include "app/recording/RecordingWidgets.h"
#include "app/recording/ZVRecorderSource.h"
#include "app/views/ZVPlaybackController.h"
#include "app/widgets/DocumentModalHelper.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/SoundData.h"
#include "framework/model/ZVSound.h"
#include "framework/model/ZVUndoManager.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/playback/ZVTrackReader.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/Clock.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTime>

#include <cmath>

namespace {

constexpr auto playThroughDirect = "ZVPlayThroughDirect";
constexpr auto selectAfterRecording = "ZVSelectAfterRecording";

/// The shortest track that the others play along with.
constexpr Frame shortestPlayAlong = 10'000;

ZVSoundRecordController::InputChooser& inputChooser()
{
    static ZVSoundRecordController::InputChooser chooser;
    return chooser;
}

/// The panel, which turns keys into markers and Escape into a cancel that may ask first.
class RecordPanel final : public QDialog {
public:
    RecordPanel(QWidget* parent, ZVSoundRecordController& owner)
        : QDialog(parent)
        , owner_(owner)
    {
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            return guarded([&] { owner_.cancel(); });
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            return guarded([&] { owner_.stop(); });
        const QString text = event->key() == Qt::Key_Tab ? QString("\t") : event->text();
        if (!owner_.processKeyDown(text))
            QDialog::keyPressEvent(event);
    }
    bool focusNextPrevChild(bool) override { return false; }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        guarded([&] { owner_.cancel(); });
    }

private:
    ZVSoundRecordController& owner_;
};

} // namespace

void ZVSoundRecordController::setInputChooser(InputChooser chooser)
{
    inputChooser() = std::move(chooser);
}

ZVSoundRecordController::ZVSoundRecordController(ZVSoundDocument& document, QWidget* window)
    : QObject(window)
    , document_(document)
    , window_(window)
{
    timer_.setInterval(21);
    connect(&timer_, &QTimer::timeout, this, [this] { updateDisplay(); });
    connect(&recorder_, &ZVSoundRecorder::failed, this,
            [this](const QString& reason) { showFailure(reason); });
    // Closing the document, quitting and the endings without a quit ask about the take, or keep it.
    document.setRunningTake({
        .held = [self = QPointer(this)] { return self && self->holdsTake(); },
        .keep = [self = QPointer(this)](
                    const std::function<void()>& then) { self ? self->end(true, then) : then(); },
        .stop =
            [self = QPointer(this)] {
                if (!self)
                    return Tracks();
                self->stopRecording();
                return self->recorder_.tracks();
            },
        .panel = [self =
                      QPointer(this)] { return self ? static_cast<QWidget*>(self->panel_.data()) : nullptr; },
    });
}

bool ZVSoundRecordController::holdsTake() const
{
    return panel_ && recorder_.currentLength() > 0;
}

ZVSoundRecordController::~ZVSoundRecordController()
{
    if (player_)
        player_->stop();
    delete panel_.data();
    // A window that went during the slide took the session, and left the panel to this controller.
    delete ending_.data();
}

QString ZVSoundRecordController::labelForValue(float level)
{
    if (level < 1e-10f)
        return "--";
    const double decibels = 40 * std::log10(double(level) / ZVRecorderSource::fullLevel);
    if (decibels > -10)
        return QString::asprintf("%0.1lf dB", decibels);
    return QString("%1 dB").arg(-std::trunc(0.5 - decibels));
}

void ZVSoundRecordController::record()
{
    if (panel_ || !document_.currentTrack())
        return;
    begin();
}

void ZVSoundRecordController::recordToTrack()
{
    if (panel_ || !document_.currentTrack())
        return;
    newTrack_ = true;
    begin();
}

void ZVSoundRecordController::begin()
{
    // The panel of the last recording may still be sliding away; the window holds one at a time.
    if (window_ && hasDocumentModalHelper(*window_))
        return QApplication::beep();
    const TrackPtr track = document_.currentTrack();
    synchronized_ = false;
    extraLength_ = 0;
    failed_ = false;
    markers_.clear();
    peakValues_[0] = peakValues_[1] = 0;
    if (newTrack_) {
        offset_ = track->sound().selection().start() + track->offset();
        makePlayer();
    }

    const ZVSoundQuality quality = track->sound().quality();
    recorder_.setQuality(quality);
    recorder_.setConfiguration(quality.channels == 1 ? 0 : 3);
    rate_ = quality.rate;
    recorder_.startRunning();
    if (inputChooser())
        recorder_.setInputDevice(inputChooser()());
    else
        recorder_.updateInputDevice();
    auto* source = recorder_.recorder();
    if (!source) {
        recorder_.stopRunning();
        player_.reset();
        newTrack_ = false;
        return ZVErrorPresenter::showMessage(localized("No input to record from"),
                                             localized("No input device could be opened."), window_);
    }
    source->setPlayThrough(defaults().boolForKey(playThroughDirect));
    // A live stream's titles become markers.
    disconnect(streamTitles_);
    streamTitles_ = connect(source, &ZVRecorderSource::icyData, this, [this](const QVariantMap& info) {
        if (panel_ && info.contains("streamtitle"))
            markers_.push_back({recorder_.currentLength(), info.value("streamtitle").toString()});
    });
    source->resetPeakedLeft();
    source->resetPeakedRight();

    panel_ = makePanel();
    const bool immediately = defaults().intForKey(setting::recordImmediately, 1) != 0;
    pauseButton_->setText(localized(immediately ? "Pause" : "Record"));
    pausedAt_ = offset_;
    try {
        recorder_.startRecordingPaused();
    } catch (const ZVError& error) {
        end(false);
        return ZVErrorPresenter::presentError(error, window_);
    }
    if (immediately)
        inMainAfter(1.0, panel_, [this] { togglePause(); });
    timer_.start();
    if (!window_)
        return panel_->open();
    // It hangs over the document, which is dimmed and takes no input but scrolling until the panel goes.
    panel_->adjustSize();
    beginDocumentModalHelper(*window_, *panel_,
                             {.completion = [panel = panel_](int) { delete panel.data(); }});
}

void ZVSoundRecordController::makePlayer()
{
    player_.reset();
    const auto& tracks = document_.tracks();
    if (tracks.empty() || (tracks.size() == 1 && tracks.front()->sound().length() < shortestPlayAlong))
        return;
    player_ = std::make_unique<ZVMixerPlayer>();
    std::vector<SourcePtr> sources;
    for (const TrackPtr& track : tracks)
        sources.push_back(ZVTrackReader::readTrack(track, offset_, document_.length()));
    player_->setSources(std::move(sources));
    player_->setRange({offset_, std::max(document_.length(), offset_ + 1), false});
    factor_ = document_.rate() / player_->format().sampleRate;
}

QDialog* ZVSoundRecordController::makePanel()
{
    // Without a window it is a dialog of the application; over one, it is the window's helper.
    auto* panel = new RecordPanel(nullptr, *this);
    panel->setWindowTitle(localized(newTrack_ ? "Record to New Track" : "Record"));
    // The title bar shows the whole title, with the application's name and the window's buttons.
    QFont titleFont = panel->font();
    titleFont.setBold(true);
    const QFontMetrics title(titleFont);
    panel->setMinimumWidth(
        title.horizontalAdvance(panel->windowTitle() + " — " + QGuiApplication::applicationDisplayName())
        + 8 * title.height());
    if (!window_) {
        panel->setWindowModality(Qt::ApplicationModal);
        panel->setAttribute(Qt::WA_DeleteOnClose);
    }
    auto* layout = new QVBoxLayout(panel);

    time_ = makeTimeLabel(2);
    time_->setText(ZVSoundUnitManager::sharedInstance().stringForLength(0, rate_));
    layout->addWidget(time_);
    meters_ = new RecordingMeters([this](bool left) { resetPeak(left); });
    volumes_ = new RecordingVolumes(
        meters_, [this] { return recorder_.recorder(); }, [this] { recorder_.toggleVolumesLocked(); });
    layout->addWidget(meters_);
    auto* switches = new QHBoxLayout;
    QCheckBox* locked = volumes_->lockedBox();
    locked->setFocusPolicy(Qt::NoFocus);
    switches->addWidget(locked);
    // What the person hears of the input while it records, kept for the next recording.
    auto* playThrough = new QCheckBox(localized("Play through"));
    playThrough->setFocusPolicy(Qt::NoFocus);
    playThrough->setEnabled(recorder_.recorder() && recorder_.recorder()->canPlayThrough());
    bindControl(playThrough, BoundValues::userDefaults(), playThroughDirect);
    BoundValues::userDefaults().follow(playThrough, [self = QPointer(this), panel] {
        // A panel that has ended may outlive this controller until it is deleted.
        if (!self || self->panel_ != panel)
            return;
        const bool on = defaults().boolForKey(playThroughDirect);
        if (auto* source = self->recorder_.recorder();
            source && source->canPlayThrough() && source->playThrough() != on)
            source->setPlayThrough(on);
    });
    switches->addWidget(playThrough);
    switches->addStretch();
    layout->addLayout(switches);

    auto* hint = new QLabel(localized("Tab or M adds a marker, T one named by the time of day."));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* buttons = new QDialogButtonBox;
    pauseButton_ = buttons->addButton(localized("Pause"), QDialogButtonBox::ActionRole);
    pauseButton_->setFocusPolicy(Qt::NoFocus);
    connect(pauseButton_, &QPushButton::clicked, this, [this] { guarded([&] { togglePause(); }); });
    auto* cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    cancelButton->setFocusPolicy(Qt::NoFocus);
    connect(cancelButton, &QPushButton::clicked, this, [this] { guarded([&] { cancel(); }); });
    auto* stopButton = buttons->addButton(localized("Stop"), QDialogButtonBox::AcceptRole);
    stopButton->setFocusPolicy(Qt::NoFocus);
    connect(stopButton, &QPushButton::clicked, this, [this] { guarded([&] { stop(); }); });
    layout->addWidget(buttons);
    return panel;
}

void ZVSoundRecordController::togglePause()
{
    if (!panel_)
        return;
    if (recorder_.isRecording()) {
        recorder_.togglePause();
    } else {
        recorder_.startRunning();
        recorder_.startRecording();
    }
    if (recorder_.isPaused()) {
        pauseButton_->setText(localized("Record"));
        if (player_) {
            pausedAt_ = player_->position();
            player_->stop();
        }
    } else {
        pauseButton_->setText(localized("Pause"));
        if (player_) {
            if (pausedAt_)
                player_->jumpTo(*pausedAt_);
            try {
                player_->start();
            } catch (const ZVError& error) {
                ZVErrorPresenter::presentError(error, window_);
                player_.reset();
            }
        }
        if (!synchronized_)
            inMainAfter(0.2, panel_, [this] { synchronizeRecording(); });
    }
    if (recorder_.isRecording() && !timer_.isActive())
        timer_.start();
}

void ZVSoundRecordController::synchronizeRecording()
{
    if (player_ && player_->isPlaying()) {
        const auto now = microsecondsSinceBoot();
        const double played = double(player_->playedSamplesAtTime(now));
        const double recorded = double(recorder_.sampleLocationAtTime(now));
        const double hardware = recorder_.hardwareRate() > 0 ? recorder_.hardwareRate() : rate_;
        const double playerRate = player_->format().sampleRate;
        // The player's count is of what was heard already, so its latency is taken off.
        extraLength_ = Frame(std::trunc(
            rate_ * 0.0025
            + (std::trunc(recorded * rate_ / hardware) - std::trunc(played * rate_ / playerRate))));
    }
    synchronized_ = true;
}

void ZVSoundRecordController::updateDisplay()
{
    if (!panel_)
        return timer_.stop();
    if (!recorder_.isPaused())
        time_->setText(ZVSoundUnitManager::sharedInstance().stringForLength(recorder_.currentLength(), rate_,
                                                                            document_.beats()));
    if (player_ && player_->isPlaying())
        movePlayHead(offset_ + Frame(factor_ * double(player_->playedSamplesNow())));
    auto* source = recorder_.recorder();
    // An input that failed tells its last levels for ever.
    if (failed_)
        return meters_->showLevels(nullptr, peakValues_);
    if (!source)
        return;
    source->holdPeaks(peakValues_);
    meters_->showLevels(source, peakValues_);
    volumes_->showVolumes();
}

void ZVSoundRecordController::movePlayHead(Frame frame)
{
    // The window's transport moves the document's player and shows where it is.
    if (auto* window = dynamic_cast<ZVSoundWindowController*>(window_.data()))
        window->transport().setPlayerPos(frame);
    else
        document_.player().jumpTo(frame);
}

void ZVSoundRecordController::resetPeak(bool left)
{
    peakValues_[left ? 0 : 1] = 0;
    if (auto* source = recorder_.recorder())
        left ? source->resetPeakedLeft() : source->resetPeakedRight();
    updateDisplay();
}

bool ZVSoundRecordController::processKeyDown(const QString& text)
{
    if (!panel_ || !addMarkerForKey(text, recorder_.currentLength(), markers_))
        return false;
    if (keyEditsMarker(text))
        editRecordedMarker(panel_, markers_.back(),
                           [this](const ZVMarker& old, std::optional<ZVMarker> edited) {
                               replaceMarker(markers_, old, std::move(edited));
                           });
    return true;
}

void ZVSoundRecordController::replaceMarker(std::vector<ZVMarker>& markers, const ZVMarker& old,
                                            std::optional<ZVMarker> replacement)
{
    const auto found = std::ranges::find_if(markers, [&](const ZVMarker& each) {
        return each.position == old.position && each.name == old.name;
    });
    if (found == markers.end())
        return;
    if (replacement)
        *found = *replacement;
    else
        markers.erase(found);
}

bool ZVSoundRecordController::addMarkerForKey(const QString& text, Frame position,
                                              std::vector<ZVMarker>& markers)
{
    if (text.isEmpty())
        return false;
    const QChar key = text.front();
    ZVMarker marker;
    marker.position = position;
    if (key == 't' || key == 'T')
        marker.name = QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    else if (key != '\t' && key != 'M' && key != 'm')
        return false;
    markers.push_back(marker);
    return true;
}

void ZVSoundRecordController::stop()
{
    end(true);
}

void ZVSoundRecordController::cancel()
{
    if (!panel_)
        return;
    if (recorder_.currentLength() <= std::max<Frame>(extraLength_, 0))
        return end(false);
    AlertInfo question;
    if (!failed_) {
        question.mainMessage = localized("Are you sure that you want to cancel the recording?");
        question.secondaryMessage = localized("All will be lost.");
        question.mainButton = localized("Keep recording");
        question.secondaryButton = localized("Cancel recording");
    } else {
        // The input failed and the take has stopped: nothing records on, and what was recorded waits here.
        question.mainMessage = localized("The recording has not been saved.");
        question.secondaryMessage = localized("Do you want to give it up?");
        question.mainButton = localized("No");
        question.secondaryButton = localized("Yes");
    }
    ZVErrorPresenter::showInfo(question, panel_, [this](AlertButton answer) {
        if (answer != AlertButton::Main)
            end(false);
    });
}

void ZVSoundRecordController::stopRecording()
{
    if (player_) {
        player_->stop();
        player_.reset();
    }
    recorder_.stopRecording();
    recorder_.stopRunning();
    timer_.stop();
}

void ZVSoundRecordController::end(bool keep, const std::function<void()>& landed)
{
    stopRecording();
    if (auto* source = recorder_.recorder())
        defaults().setValue(playThroughDirect, source->playThrough());
    if (QDialog* panel = std::exchange(panel_, nullptr)) {
        if (window_ && hasDocumentModalHelper(*window_)) {
            // The helper slides away, and is deleted once it has gone.
            ending_ = panel;
            endDocumentModalHelper(*window_, *panel, keep ? 1 : 0);
        } else {
            panel->hide();
            panel->deleteLater();
        }
    }
    if (keep) {
        guarded([&] { keepSound(landed); });
        // Once the new track is in place, the play head goes to where it ends.
        if (newTrack_)
            movePlayHead(offset_ + recorder_.unadjustedLength() - extraLength_);
    }
    newTrack_ = false;
    offset_ = 0;
    emit finished(keep);
}

void ZVSoundRecordController::keepSound(const std::function<void()>& landed)
{
    auto land = qScopeGuard([&] {
        if (landed)
            landed();
    });
    const SoundPtr recorded = recorder_.sound();
    if (!recorded || recorded->length() == 0)
        return;
    SoundData data = recorded->data();
    if (extraLength_ > 0) {
        data = data.slice(std::min(extraLength_, data.length()), data.length());
    } else if (extraLength_ < 0) {
        // What the take lacks at its start is silence.
        SoundData padded(data.quality(), -extraLength_);
        padded.append(data);
        data = padded;
    }
    const SoundPtr sound = ZVSound::soundWithData(data);
    // Markers count from the start of the take as it was recorded.
    std::vector<ZVMarker> markers = markers_;
    for (auto& marker : markers)
        marker.shiftBy(-extraLength_);
    if (!newTrack_) {
        land.dismiss();
        return copySound(sound, markers, landed);
    }

    const TrackPtr track = ZVTrack::trackForSound(sound);
    track->setOffset(offset_);
    // The take goes below the tracks it was played along with, and takes the place of an empty one.
    const TrackPtr empty = document_.tracks().size() == 1 && document_.tracks().front()->sound().length() == 0
                               ? document_.tracks().front()
                               : nullptr;
    const UndoGroup step(&document_.undoManager(), localized("Record sound"));
    document_.addTrack(track);
    if (empty)
        document_.removeTrack(empty);
    for (auto& marker : markers)
        marker.shiftBy(offset_);
    document_.markers().addMarkers(markers);
}

void ZVSoundRecordController::copySound(const SoundPtr& sound, const std::vector<ZVMarker>& markers,
                                        const std::function<void()>& landed)
{
    const TrackPtr track = document_.currentTrack();
    const ZVSoundSelection range = track->sound().selection();
    const bool wasEmpty = track->sound().length() == 0;
    QPointer<QWidget> window = window_;
    auto& document = document_;
    auto done = std::make_shared<bool>(false);
    document_.runTask(
        localized("Copy Recording"),
        [=](ZVProcessing& task) {
            track->safeSwapWith(range, sound->data(), task, localized("Recording"));
            *done = true;
        },
        [=, &document](TaskOutcome) {
            const auto land = qScopeGuard([&] {
                if (landed)
                    landed();
            });
            if (!*done) {
                // The take is never lost: it becomes a document of its own.
                ZVSoundDocument::show(
                    std::make_unique<ZVSoundDocument>(Tracks{ZVTrack::trackForSound(sound)}));
                return;
            }
            const auto selection = track->sound().selection();
            if (wasEmpty || defaults().boolForKey(setting::updateDisplayAfterRecording))
                emit document.showSelection(selection, track->offset());
            std::vector<ZVMarker> shifted = markers;
            for (auto& marker : shifted)
                marker.shiftBy(selection.start() + track->offset());
            document.markers().addMarkers(shifted);
            if (!defaults().boolForKey(selectAfterRecording))
                track->sound().setSelection({selection.end(), selection.end()});
        });
}

void ZVSoundRecordController::showFailure(const QString& reason)
{
    // The take so far stays; the person decides whether to keep it.
    failed_ = true;
    if (panel_) {
        pauseButton_->setEnabled(false);
        time_->setToolTip(reason);
    }
    if (!reason.isEmpty())
        ZVErrorPresenter::showMessage(localized("The recording has stopped."), reason,
                                      panel_ ? panel_.data() : window_.data());
}
