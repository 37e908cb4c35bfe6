// Copy, cut and paste of the current track's selection through the program's own clipboard.

#include "app/document/Clipboard.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVFadingsEffect.h"
#include "framework/pipeline/ZVMixerSource.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVEffectController.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Log.h"
#include "platform/system/Threads.h"

#include <cmath>

QVariantMap PasteOverSettings::defaults()
{
    return {{duckKey, false}, {duckingAmountKey, -10.0}, {duckingDurationKey, 100.0}};
}

PasteOverSettings PasteOverSettings::from(const QVariantMap& settings)
{
    return {
        .duck = settings.value(duckKey, false).toBool(),
        .duckingAmountDB = settings.value(duckingAmountKey, -10.0).toDouble(),
        .duckingDurationMs = settings.value(duckingDurationKey, 100.0).toDouble(),
    };
}

SoundData pasteOverMix(const SoundData& clipboard, SourcePtr existing, const ZVSoundQuality& quality,
                       const PasteOverSettings& settings, Frame extra, ZVProcessing& task)
{
    // The fades and the duck count frames of the track, so the clipboard takes its quality first.
    const SoundData pasted = clipboard.quality() == quality
                                 ? clipboard
                                 : SoundData::fromSource(ZVSoundReader::readSound(clipboard), quality, task);
    if (const float rate = clipboard.quality().rate; rate != quality.rate)
        extra = Frame(double(extra) * quality.rate / rate);
    const Frame length = pasted.length();
    const Frame ramp = settings.duck ? Frame(settings.duckingDurationMs * quality.rate / 1000) : 2 * extra;
    const double duckGain = settings.duck ? std::pow(10.0, settings.duckingAmountDB / 20) : 1.0;
    const auto faded = [&](SourcePtr source, float inside, float edges) -> SourcePtr {
        auto fade = std::make_shared<ZVFadingsEffect>(std::move(source), FadeType::Linear);
        fade->setTotalLength(length);
        fade->setInLength(ramp);
        fade->setOutLength(ramp);
        fade->setInAmpl(inside);
        fade->setOutAmpl(edges);
        return fade;
    };

    SourcePtr over = ZVSoundReader::readSound(pasted);
    if (ramp != 0)
        over = faded(over, 1, 0);
    if (std::abs(duckGain - 1) > 0.0001)
        existing = faded(existing, float(duckGain), 1);
    const DKStreamDescription working = quality.format().native();
    auto mix = std::make_shared<ZVMixerSource>(working, std::vector<SourcePtr>{over, existing});
    return SoundData::fromSource(mix, quality, task);
}

bool smartEditingChanged(Frame copiedExtra, float copiedRate, Frame presentExtra, float presentRate)
{
    return std::abs(double(copiedExtra) / copiedRate - double(presentExtra) / presentRate) > 0.002;
}

namespace {

/// The markers in the selection, counted from its start; only the marker track carries them.
Markers markersToCarry(ZVSoundDocument& document, const TrackPtr& track, const ZVSoundSelection& range)
{
    if (track != document.markerTrack())
        return {};
    Markers carried = document.markers().markersFrom(range.start(), range.end());
    for (ZVMarker& marker : carried)
        marker.position -= range.start();
    return carried;
}

class PasteOverDialog final : public ZVEffectController {
public:
    PasteOverDialog()
        : ZVEffectController(localized("Paste Over"), PasteOverSettings::settingsName,
                             PasteOverSettings::defaults())
    {
        form().addCheckBox(PasteOverSettings::duckKey, "Duck the sound under the pasted sound");
        form().enableWhen(form().addNumber(PasteOverSettings::duckingAmountKey, "Ducking level",
                                           {.minimum = -60, .maximum = 0, .decimals = 1, .unit = "dB"}),
                          PasteOverSettings::duckKey);
        // Without ducking the pasted sound fades over the smart-edit margins instead.
        form().enableWhen(form().addNumber(PasteOverSettings::duckingDurationKey, "Fade duration",
                                           {.minimum = 0, .maximum = 5000, .unit = "ms"}),
                          PasteOverSettings::duckKey);
    }
};

} // namespace

void ZVSoundDocument::copySelection(bool cutToo)
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    ZVPasteboard::sharedInstance().clear();
    const ZVSoundSelection selection = track->sound().selection();
    // Collected before the cut moves them.
    const Markers carried = markersToCarry(*this, track, selection);
    runTask(
        localized(cutToo ? "Cut" : "Copy selection to clipboard"),
        [track, selection, carried, cutToo](ZVProcessing& task) {
            ClipboardContent content = track->copy(selection, task);
            content.options.markers = carried;
            // On the clipboard before anything is deleted, so that the cut material is never lost.
            inMain([&] { ZVPasteboard::sharedInstance().setContent(content); });
            if (cutToo)
                track->clear(selection, task);
        },
        [this, track, cutToo](TaskOutcome) {
            if (cutToo && !isClosed())
                emit showSelection(track->sound().selection(), track->offset());
        });
}

void ZVSoundDocument::paste()
{
    const TrackPtr track = currentTrack_;
    const auto content = ZVPasteboard::sharedInstance().content();
    if (!track || !content) {
        qCInfo(ZVLogger).noquote() << (track ? "No sound to paste??" : "No current track??");
        return;
    }
    if (smartEditingChanged(content->extra, content->sound.quality().rate, track->smartEditLength(),
                            track->sound().quality().rate)
        && !ZVErrorPresenter::doContinue(localized("Smart Editing status changed"),
                                         localized("Smart Edit explanation")))
        return;
    const ZVSoundSelection selection = track->sound().selection();
    runTask(
        localized("Paste from clipboard"),
        [this, track, selection, content](ZVProcessing& task) {
            ZVMarkerList* markers = track == inMain([&] { return markerTrack(); }) ? &markers_ : nullptr;
            track->paste(selection, *content, task, markers);
        },
        [this, track](TaskOutcome) {
            if (!isClosed())
                emit showSelection(track->sound().selection(), track->offset());
        });
}

void ZVSoundDocument::pasteToNewTrack()
{
    const TrackPtr track = currentTrack_;
    const auto content = ZVPasteboard::sharedInstance().content();
    if (!track || !content)
        return;
    const Frame at = track->offset() + track->sound().selection().start();
    const ZVSoundQuality quality = track->sound().quality();
    runTask(localized("Copy Sound"), [this, content, at, quality](ZVProcessing& task) {
        // The margins served smart editing at the joins; a track of its own has none.
        SoundData sound =
            SoundData::fromSource(ZVSoundReader::readSound(content->withoutMargins()), quality, task);
        if (task.cancelled())
            return;
        inMain([&] {
            if (isClosed())
                return;
            const UndoGroup step(&undo_, localized("Paste to New Track"));
            const TrackPtr pasted = ZVTrack::trackForSound(std::move(sound));
            pasted->setOffset(at);
            addTrack(pasted);
            Markers markers = content->options.markers;
            for (ZVMarker& marker : markers)
                marker.position += at;
            markers_.addMarkers(markers);
        });
    });
}

void ZVSoundDocument::copyToNewDocument(bool cutToo)
{
    const TrackPtr track = currentTrack_;
    if (!track)
        return;
    const ZVSoundSelection selection = track->sound().selection();
    // Collected before the cut moves them.
    const Markers carried = markersToCarry(*this, track, selection);
    const int bitDepth = bits();
    runTask(
        localized("Copy"),
        [track, selection, carried, cutToo, bitDepth](ZVProcessing& task) {
            SoundData sound = track->copy(selection, task).withoutMargins();
            if (task.cancelled())
                return;
            // The new document holds the material before it leaves this one.
            inMain([&] {
                auto document = std::make_unique<ZVSoundDocument>(
                    Tracks{ZVTrack::trackForSound(std::move(sound))}, Metadata{{meta::bitdepth, bitDepth}});
                document->markers().replaceMarkersWith(carried);
                document->undo_.removeAllActions();
                ZVSoundDocument& shown = show(std::move(document));
                emit shown.fitSoundToView();
            });
            if (cutToo)
                track->clear(selection, task);
        },
        [this, track, cutToo](TaskOutcome) {
            if (cutToo && !isClosed())
                emit showSelection(track->sound().selection(), track->offset());
        });
}

void ZVSoundDocument::pasteOver()
{
    if (!currentTrack_ || !ZVPasteboard::sharedInstance().hasSound())
        return;
    presentDialog(std::make_unique<PasteOverDialog>(), mainWindow(), [this](PasteOverDialog& dialog) {
        const auto content = ZVPasteboard::sharedInstance().content();
        if (currentTrack_ && content)
            pasteOver(currentTrack_, *content, PasteOverSettings::from(dialog.settings()));
    });
}

void ZVSoundDocument::pasteOver(const TrackPtr& track, const ClipboardContent& content,
                                const PasteOverSettings& settings)
{
    const Frame position = track->sound().selection().start();
    runTask(localized("Paste Over"), [track, content, settings, position](ZVProcessing& task) {
        const ZVSoundQuality quality = track->sound().quality();
        const Frame length =
            Frame(double(content.sound.length()) * quality.rate / content.sound.quality().rate);
        ZVSoundSelection range = track->clips().extendSelection(ZVSoundSelection::caret(position), length);
        range.setStart(position);
        const ZVSoundSelection under(position, position + length);
        const SoundData mix = pasteOverMix(content.sound, track->sourceFor(under, position), quality,
                                           settings, content.extra, task);
        track->safeSwapWith(range, mix, task, localized("Paste Over"));
    });
}

void ZVSoundDocument::registerClipboardCommands()
{
    const auto clipboard = [this](const Command& command, std::function<void()> perform,
                                  std::function<bool()> enabled) {
        handleDocumentCommand(command, std::move(perform), std::move(enabled));
    };
    const auto withSelection = [this] { return hasSelection(); };
    const auto withClipboard = [this] { return currentTrack_ && ZVPasteboard::sharedInstance().hasSound(); };
    clipboard(
        command::copy, [this] { copySelection(false); }, withSelection);
    clipboard(
        command::cut, [this] { copySelection(true); }, withSelection);
    clipboard(
        command::paste, [this] { paste(); }, withClipboard);
    clipboard(
        command::pasteOver, [this] { pasteOver(); }, withClipboard);
    clipboard(
        command::pasteToNewTrack, [this] { pasteToNewTrack(); }, withClipboard);
    clipboard(
        command::copyToNew, [this] { copyToNewDocument(false); }, withSelection);
    clipboard(
        command::cutToNew, [this] { copyToNewDocument(true); }, withSelection);
}
