#include "app/recording/ZVSoundRecorderDocument.h"

#include "app/document/ZVSoundDocument.h"
#include "app/recording/DeviceInputs.h"
#include "app/recording/RecordingWidgets.h"
#include "app/recording/ZVRecorderSource.h"
#include "app/recording/ZVSoundRecordController.h"
#include "framework/core/FileReplacement.h"
#include "framework/core/Metadata.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/formats/ZVSoundFormat.h"
#include "platform/system/UserDefaults.h"

QString ZVSoundRecorderDocument::countdownFor(double secondsLeft)
{
    const int seconds = int(secondsLeft);
    if (seconds >= 7201)
        return localized("Start in %d hours and %d minutes", seconds / 3600, seconds % 3600 / 60 + 1);
    if (seconds >= 3600)
        return localized("Start in one hour and %d minutes", (seconds - 3600) / 60 + 1);
    if (seconds >= 300)
        return localized("Start in %d minutes", seconds / 60 + 1);
    if (seconds >= 60)
        return localized("Start in less than %d minutes", seconds / 60 + 1);
    if (seconds >= 1)
        return localized("Start in %d seconds", seconds + 1);
    return localized("Start in one second");
}

ZVSoundRecorderDocument::ZVSoundRecorderDocument(QObject* parent)
    : QObject(parent)
{
    const auto stored = defaults().value(qualityKey).toMap();
    quality_ = stored.isEmpty() ? ZVSoundQuality::defaultQuality() : ZVSoundQuality::fromDictionary(stored);
    if (defaults().value(configurationKey).isValid())
        configuration_ = defaults().intForKey(configurationKey);
    quality_.channels = configuration_ < 3 ? 1 : 2;
    recorder_.setQuality(quality_);
    recorder_.setConfiguration(configuration_);
    updateDumping();
    defaults().observe({additionalBufferKey, additionalBufferDurationKey}, this, [this] { updateDumping(); });
    connect(&recorder_, &ZVSoundRecorder::failed, this, &ZVSoundRecorderDocument::failed);
    connect(&recorder_, &ZVSoundRecorder::recordingStopped, this, [this] {
        hasSound_ = recorder_.sound() != nullptr;
        saved_ = false;
        emit stateChanged();
    });

    recorder_.startRunning();
    recorder_.updateInputDevice();
    followSource();
    if (auto* input = source(); input && input->canPlayThrough())
        input->setPlayThrough(defaults().boolForKey(playThroughKey));

    timer_.setInterval(30);
    connect(&timer_, &QTimer::timeout, this, [this] { onTick(); });
    timer_.start();
}

ZVSoundRecorderDocument::~ZVSoundRecorderDocument()
{
    close();
}

void ZVSoundRecorderDocument::close()
{
    timer_.stop();
    if (auto* input = source()) {
        defaults().setValue(inputDeviceSummaryKey, input->device().summary());
        defaults().setValue(ZVRecorderSource::volumesLockedKey, input->volumesLocked());
        defaults().setValue(playThroughKey, input->playThrough());
    }
    recorder_.stopRecording();
    recorder_.stopRunning();
}

bool ZVSoundRecorderDocument::mayDiscard()
{
    if (isRecording())
        return false;
    return !hasUnsavedSound() || !discardQuestion_ || discardQuestion_();
}

bool ZVSoundRecorderDocument::setQuality(const ZVSoundQuality& quality)
{
    if (quality == quality_)
        return true;
    if (!mayDiscard())
        return false;
    quality_ = quality;
    recorder_.setQuality(quality);
    defaults().setValue(qualityKey, quality.dictionary());
    hasSound_ = false;
    emit stateChanged();
    return true;
}

bool ZVSoundRecorderDocument::setConfiguration(int configuration)
{
    if (configuration == configuration_)
        return true;
    if (!mayDiscard())
        return false;
    configuration_ = configuration;
    quality_.channels = configuration < 3 ? 1 : 2;
    recorder_.setConfiguration(configuration);
    defaults().setValue(configurationKey, configuration);
    hasSound_ = false;
    emit stateChanged();
    return true;
}

bool ZVSoundRecorderDocument::selectInput(const InputDescription& input)
{
    if (source() && input.sameInput(recorder_.inputDesc()))
        return true;
    if (!mayDiscard())
        return false;
    defaults().setValue(inputDeviceSummaryKey, input.summary());
    recorder_.setInputDevice(input);
    followSource();
    // What the last input reached says nothing of this one.
    resetPeaks();
    hasSound_ = false;
    emit stateChanged();
    return true;
}

void ZVSoundRecorderDocument::updateDumping()
{
    recorder_.setDumpLength(defaults().boolForKey(additionalBufferKey) ? float(defaults().floatForKey(
                                additionalBufferDurationKey, defaultAdditionalBufferSeconds))
                                                                       : 0.0f);
}

void ZVSoundRecorderDocument::startRecording()
{
    if (isRecording() || !mayDiscard())
        return;
    // A stop that was set beforehand still holds for this take.
    startDate_ = std::nullopt;
    startLevel_ = 0;
    message_.clear();
    emit messageChanged(message_);
    markers_.clear();
    hasSound_ = false;
    resetPeaks();
    recorder_.startRunning();
    try {
        recorder_.startRecording();
    } catch (const ZVError& error) {
        // No file for the take could be made: say why, whatever started it.
        emit failed(error.message());
    }
    emit stateChanged();
}

void ZVSoundRecorderDocument::togglePause()
{
    if (!isRecording())
        return startRecording();
    recorder_.togglePause();
    emit stateChanged();
}

void ZVSoundRecorderDocument::stopRecording()
{
    stopDate_ = std::nullopt;
    stopLevel_ = 0;
    silentSince_ = std::nullopt;
    // The take's sounds are ready once the engine has stopped; see `recordingStopped`.
    recorder_.stopRecording();
}

void ZVSoundRecorderDocument::followSource()
{
    // A live stream's titles become markers. Each new input is a new source.
    if (auto* input = source())
        connect(input, &ZVRecorderSource::icyData, this, [this](const QVariantMap& info) {
            if (isRecording() && info.contains("streamtitle"))
                markers_.push_back({recorder_.unadjustedLength(), info.value("streamtitle").toString()});
        });
}

bool ZVSoundRecorderDocument::processKeyDown(const QString& text, QWidget* editorParent)
{
    if (!isRecording()
        || !ZVSoundRecordController::addMarkerForKey(text, recorder_.currentLength(), markers_))
        return false;
    if (editorParent && keyEditsMarker(text))
        editRecordedMarker(editorParent, markers_.back(),
                           [this](const ZVMarker& old, std::optional<ZVMarker> edited) {
                               ZVSoundRecordController::replaceMarker(markers_, old, std::move(edited));
                           });
    return true;
}

void ZVSoundRecorderDocument::setStartDate(std::optional<QDateTime> date)
{
    startDate_ = std::move(date);
    if (startDate_)
        startLevel_ = 0;
    watchStart();
}

void ZVSoundRecorderDocument::setStartLevel(float level)
{
    startLevel_ = std::max(level, 0.0f);
    timerPeak_ = 0;
    if (startLevel_ > 0)
        startDate_ = std::nullopt;
    watchStart();
}

void ZVSoundRecorderDocument::setStopDate(std::optional<QDateTime> date)
{
    stopDate_ = std::move(date);
}

void ZVSoundRecorderDocument::setStopLevel(float level, double seconds)
{
    stopLevel_ = std::max(level, 0.0f);
    stopDuration_ = seconds;
    silentSince_ = std::nullopt;
}

void ZVSoundRecorderDocument::resetPeak(bool left)
{
    heldPeaks_[left ? 0 : 1] = 0;
    if (auto* input = source())
        left ? input->resetPeakedLeft() : input->resetPeakedRight();
}

void ZVSoundRecorderDocument::resetPeaks()
{
    for (const bool left : {true, false})
        resetPeak(left);
}

void ZVSoundRecorderDocument::onTick()
{
    if (auto* input = source()) {
        input->holdPeaks(heldPeaks_);
        const float level = std::max(input->leftLevel(), input->rightLevel());
        timerPeak_ = std::max(timerPeak_, level);
        watchStop(level);
    }
    watchStart();
    emit tick();
}

void ZVSoundRecorderDocument::watchStart()
{
    QString message;
    if (!isRecording() && startDate_) {
        const double left = double(QDateTime::currentDateTime().msecsTo(*startDate_)) / 1000;
        if (left <= 0)
            startWatched();
        else
            message = countdownFor(left);
    } else if (!isRecording() && startLevel_ > 0) {
        if (timerPeak_ > startLevel_)
            startWatched();
        else
            message = localized("Wait for sound");
    }
    if (message != message_) {
        message_ = message;
        emit messageChanged(message_);
    }
}

void ZVSoundRecorderDocument::startWatched()
{
    // The watch ends here, so that a take refused or failed at its start is not tried at every tick.
    startDate_ = std::nullopt;
    startLevel_ = 0;
    startRecording();
}

void ZVSoundRecorderDocument::watchStop(float level)
{
    if (!isRecording())
        return;
    const auto now = QDateTime::currentDateTime();
    if (stopDate_ && *stopDate_ <= now)
        return stopRecording();
    if (stopLevel_ <= 0)
        return;
    if (level > stopLevel_)
        silentSince_ = std::nullopt;
    else if (!silentSince_)
        silentSince_ = now;
    else if (double(silentSince_->msecsTo(now)) / 1000 > stopDuration_)
        stopRecording();
}

void ZVSoundRecorderDocument::openSound()
{
    if (isRecording())
        stopRecording();
    const auto tracks = recorder_.tracks();
    if (tracks.empty())
        return;
    // Shown whole, as a file opened is.
    auto& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(tracks));
    document.markers().addMarkers(markers_);
    document.undoManager().removeAllActions();
    saved_ = true;
    emit stateChanged();
}

void ZVSoundRecorderDocument::saveTo(const QString& path, const ZVSoundFormat& format, ZVProcessing& task,
                                     Metadata metadata)
{
    const auto tracks = recorder_.tracks();
    if (tracks.empty())
        return;
    setMarkers(metadata, markers_);
    FileReplacement replacement(path);
    format.writeTracks(readable(tracks), replacement.path(), metadata, task);
    replacement.commit();
    saved_ = true;
}
