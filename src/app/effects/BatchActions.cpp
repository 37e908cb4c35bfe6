#include "app/effects/BatchActions.h"

#include "app/effects/Echo.h"
#include "app/effects/EffectDialogs.h"
#include "app/effects/Fades.h"
#include "app/effects/Levels.h"
#include "app/effects/Reverse.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVTaskSplitter.h"
#include "framework/model/ZVSmartEdits.h"

#include <cmath>

namespace {

// The keys of the selection step's archive.
constexpr auto fromEndKey = "ZVPos";
constexpr auto durationKey = "ZVDuration";

/// Does the work on each track in turn, with a share of the task each; `stop` says whether to go on.
template <typename Work>
bool eachTrack(const Tracks& tracks, ZVProcessing& task, int sharesPerTrack, Work work)
{
    ZVTaskSplitter shares(task, std::max<int>(1, sharesPerTrack * int(tracks.size())));
    for (const TrackPtr& track : tracks) {
        work(*track, shares);
        shares.startNextTask();
        if (task.cancelled())
            return false;
    }
    return true;
}

QVariantMap amplifyDefaults()
{
    return {{ZVAmplifyEffect::Settings::levelKey, 1.0},
            {levelUnitKey, 0},
            {ZVAmplifyEffect::Settings::fadingKey, 0},
            {ZVAmplifyEffect::Settings::durationKey, 0.4},
            {ZVAmplifyEffect::Settings::smoothKey, 0}};
}

int sampleBytesForDepth(int depth)
{
    return depth >= 24 && depth < 32 ? 4 : depth / 8;
}

} // namespace

QString ZVAmplifyAction::actionName()
{
    return localized("Amplify");
}

ZVAmplifyAction::ZVAmplifyAction()
    : ZVStandardBatchAction(actionName(), amplifyDefaults())
{
}

QString ZVAmplifyAction::nameWithSettings(const QVariantMap& settings) const
{
    if (settings.isEmpty())
        return actionName();
    return localized("Amplify by %@", levelText(settings.value(ZVAmplifyEffect::Settings::levelKey).toFloat(),
                                                settings.value(levelUnitKey).toInt()));
}

Tracks ZVAmplifyAction::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing& task)
{
    const QVariantMap settings = this->settings();
    eachTrack(tracks, task, 2, [&](ZVTrack& track, ZVProcessing& share) {
        amplifyTrack(track, track.sound().selection(), settings, share);
    });
    return tracks;
}

std::unique_ptr<ZVEffectController> ZVAmplifyAction::makeController() const
{
    return std::make_unique<ZVAmplifyController>();
}

QString ZVNormalizeAction::actionName()
{
    return localized("Normalize");
}

ZVNormalizeAction::ZVNormalizeAction()
    : ZVStandardBatchAction(actionName(), {{measureKey, 0},
                                           {independentKey, false},
                                           {ZVAmplifyEffect::Settings::levelKey, 1.0},
                                           {levelUnitKey, 0}})
{
}

QString ZVNormalizeAction::nameWithSettings(const QVariantMap& settings) const
{
    if (settings.isEmpty())
        return actionName();
    return localized(settings.value(measureKey).toInt() != 0 ? "Normalize RMS power to %@"
                                                             : "Normalize amplitude to %@",
                     levelText(settings.value(ZVAmplifyEffect::Settings::levelKey).toFloat(),
                               settings.value(levelUnitKey).toInt()));
}

Tracks ZVNormalizeAction::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing& task)
{
    const QVariantMap settings = this->settings();
    const bool finished = eachTrack(tracks, task, 2, [&](ZVTrack& track, ZVProcessing& share) {
        normalizeTrack(track, track.sound().selection(), settings, share);
    });
    return finished ? tracks : Tracks();
}

std::unique_ptr<ZVEffectController> ZVNormalizeAction::makeController() const
{
    return std::make_unique<ZVNormalizeController>();
}

QString ZVEchoAction::actionName()
{
    return localized("Echo");
}

ZVEchoAction::ZVEchoAction()
    : ZVStandardBatchAction(actionName(), {{ZVAmplifyEffect::Settings::levelKey, 0.5},
                                           {levelUnitKey, 0},
                                           {ZVEchoEffect::delayKey, 100.0},
                                           {ZVEchoEffect::furtherKey, false},
                                           {ZVEchoEffect::durationKey, 0.4}})
{
}

Tracks ZVEchoAction::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing& task)
{
    const QVariantMap settings = this->settings();
    eachTrack(tracks, task, 2, [&](ZVTrack& track, ZVProcessing& share) {
        echoTrack(track, track.sound().selection(), settings, share);
    });
    return tracks;
}

std::unique_ptr<ZVEffectController> ZVEchoAction::makeController() const
{
    return std::make_unique<ZVEchoController>();
}

QString ZVFadingsAction::actionName()
{
    return localized("Fade In/Out");
}

ZVFadingsAction::ZVFadingsAction()
    : ZVBatchAction(actionName())
{
}

QString ZVFadingsAction::name() const
{
    return localized(fadesIn_ ? "Fade In" : "Fade Out");
}

std::vector<ZVBatchAction::Choice> ZVFadingsAction::subActions() const
{
    return {{localized("Fade In"), {}, 1}, {localized("Fade Out"), {}, 2}};
}

void ZVFadingsAction::initWithObject(const QVariant&, int tag)
{
    fadesIn_ = tag == 1;
    emit nameChanged();
}

Tracks ZVFadingsAction::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing& task)
{
    eachTrack(tracks, task, 1, [&](ZVTrack& track, ZVProcessing& share) {
        fadeTrack(track, track.sound().selection(), fadesIn_ ? FadeDirection::In : FadeDirection::Out, share,
                  FadeType::Linear);
    });
    return tracks;
}

QVariantMap ZVFadingsAction::encodeWithCoder() const
{
    QVariantMap archive = ZVBatchAction::encodeWithCoder();
    archive[ZVBatchAction::settingsKey] = fadesIn_ ? "in" : "out";
    return archive;
}

void ZVFadingsAction::initWithCoder(const QVariantMap& archive)
{
    ZVBatchAction::initWithCoder(archive);
    fadesIn_ = archive.value(ZVBatchAction::settingsKey).toString() == "in";
}

QString ZVReverseAction::actionName()
{
    return localized("Reverse");
}

ZVReverseAction::ZVReverseAction()
    : ZVBatchAction(actionName())
{
}

Tracks ZVReverseAction::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing& task)
{
    const bool finished = eachTrack(tracks, task, 1, [](ZVTrack& track, ZVProcessing& share) {
        reverseTrack(track, track.sound().selection(), share);
    });
    return finished ? tracks : Tracks();
}

QString ZVSetSelectionAction::actionName()
{
    return localized("Set Selection");
}

ZVSetSelectionAction::ZVSetSelectionAction()
    : ZVBatchAction(actionName())
{
}

void ZVSetSelectionAction::setStretch(bool fromEnd, float seconds)
{
    fromEnd_ = fromEnd;
    durationSeconds_ = seconds;
    setName(
        localized(fromEnd ? "Select %g seconds from end" : "Select %g seconds from start", double(seconds)));
}

ZVSoundSelection ZVSetSelectionAction::stretch(Frame length, double rate, bool fromEnd, double seconds)
{
    const double frames = seconds * rate;
    if (double(length) <= frames)
        return {0, length};
    return fromEnd ? ZVSoundSelection(Frame(double(length) - frames), length)
                   : ZVSoundSelection(0, Frame(frames));
}

Tracks ZVSetSelectionAction::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing&)
{
    for (const TrackPtr& track : tracks) {
        ZVSound& sound = track->sound();
        sound.setSelection(stretch(sound.length(), sound.quality().rate, fromEnd_, durationSeconds_));
    }
    return tracks;
}

QVariantMap ZVSetSelectionAction::encodeWithCoder() const
{
    QVariantMap archive = ZVBatchAction::encodeWithCoder();
    archive[fromEndKey] = int(fromEnd_);
    archive[durationKey] = durationSeconds_;
    return archive;
}

void ZVSetSelectionAction::initWithCoder(const QVariantMap& archive)
{
    ZVBatchAction::initWithCoder(archive);
    fromEnd_ = archive.value(fromEndKey).toInt() != 0;
    durationSeconds_ = archive.value(durationKey).toFloat();
}

QString ZVTrimSilence::actionName()
{
    return localized("Trim Silence") + "...";
}

ZVTrimSilence::ZVTrimSilence()
    : ZVBatchAction(actionName())
{
    setSettings({});
}

void ZVTrimSilence::setSettings(const TrimSettings& settings)
{
    settings_ = settings;
    setName(localized(settings.totalSilence ? "Trim Total Silence" : "Trim Silence"));
}

void ZVTrimSilence::doSettings(QWidget* parent)
{
    auto dialog = trimSilenceController();
    dialog->doSetSettings(settings_.dictionary());
    presentDialog(std::move(dialog), parent, [self = QPointer(this)](const ZVEffectController& confirmed) {
        if (self)
            self->setSettings(TrimSettings::from(confirmed.settings()));
    });
}

Tracks ZVTrimSilence::performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing& task)
{
    eachTrack(tracks, task, 1,
              [&](ZVTrack& track, ZVProcessing& share) { trimSilence(track, settings_, share); });
    return tracks;
}

QVariantMap ZVTrimSilence::encodeWithCoder() const
{
    QVariantMap archive = ZVBatchAction::encodeWithCoder();
    archive.insert(settings_.dictionary());
    return archive;
}

void ZVTrimSilence::initWithCoder(const QVariantMap& archive)
{
    ZVBatchAction::initWithCoder(archive);
    setSettings(TrimSettings::from(archive));
}

QString ZVQualityAction::actionName()
{
    return localized("Change Quality");
}

ZVQualityAction::ZVQualityAction()
    : ZVBatchAction(actionName())
{
    setSettings({{rateKey, 44100.0}, {depthKey, 16}, {resampleKey, false}});
}

QString ZVQualityAction::name() const
{
    return localized("Quality string", settings_.value(depthKey).toInt(),
                     settings_.value(rateKey).toDouble() / 1000);
}

void ZVQualityAction::setSettings(const QVariantMap& settings)
{
    settings_ = settings;
    emit nameChanged();
}

Tracks ZVQualityAction::performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task)
{
    const auto rate = settings_.value(rateKey, 44100).toFloat();
    const int depth = settings_.value(depthKey, 16).toInt();
    const bool relabel = settings_.value(resampleKey).toBool();
    metadata[meta::bitdepth] = depth;
    if (tracks.empty())
        return tracks;

    const double ratio = double(rate) / double(tracks.back()->sound().quality().rate);
    if (!relabel && std::abs(ratio - 1) > 1e-4) {
        Markers markers = markersIn(metadata);
        for (ZVMarker& marker : markers)
            marker.multiplyBy(ratio);
        setMarkers(metadata, markers);
    }

    Tracks results;
    ZVTaskSplitter shares(task, int(tracks.size()));
    for (const TrackPtr& track : tracks) {
        ZVSoundQuality quality = track->sound().quality();
        bool converts = false;
        if (!relabel) {
            converts = std::abs(quality.rate - rate) > 0.1f;
            quality.rate = rate;
        }
        if (quality.bytes < sampleBytesForDepth(depth)) {
            quality.bytes = sampleBytesForDepth(depth);
            converts = true;
        }
        if (converts) {
            TrackPtr converted = track->convertToQuality(quality, shares);
            // Widened samples take the new rate too when they are only relabelled.
            if (relabel)
                converted->sound().setRate(rate);
            results.push_back(std::move(converted));
        } else {
            track->sound().setRate(rate);
            results.push_back(track);
        }
        shares.startNextTask();
    }
    return results;
}

QVariantMap ZVQualityAction::encodeWithCoder() const
{
    QVariantMap archive = ZVBatchAction::encodeWithCoder();
    archive[ZVBatchAction::settingsKey] = settings_;
    return archive;
}

void ZVQualityAction::initWithCoder(const QVariantMap& archive)
{
    ZVBatchAction::initWithCoder(archive);
    if (archive.contains(ZVBatchAction::settingsKey))
        setSettings(archive.value(ZVBatchAction::settingsKey).toMap());
}
