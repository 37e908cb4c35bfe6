// The markers' commands that read or write files, and that make markers in bulk.

#include "app/document/CueSheet.h"
#include "app/document/Silences.h"
#include "app/document/Splitting.h"
#include "app/document/ZVSoundDocument.h"
#include "app/document/ZVSoundSaveController.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/tasks/RunTask.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/DialogOver.h"
#include "framework/ui/FilePanels.h"
#include "framework/ui/ZVEffectController.h"
#include "platform/system/ByteNames.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

#include <cmath>

namespace {

constexpr auto splitFormatKey = "ZVSplitFormat";
constexpr auto generateMarkersKey = "ZVGenerateMarkers";
// The keys of the Generate Markers settings.
constexpr auto markerNameKey = "markerName";
constexpr auto colorIndexKey = "colorIndex";
constexpr auto equallySpacedKey = "equallySpaced";
constexpr auto firstMarkerKey = "firstMarker";
constexpr auto intervalMarkersKey = "intervalMarkers";
constexpr auto minimalLengthKey = "minimalLength";
constexpr auto silenceLevelKey = "silenceLevel";

class GenerateMarkersDialog final : public ZVEffectController {
public:
    explicit GenerateMarkersDialog(double rate)
        : ZVEffectController(localized("Generate Markers"), generateMarkersKey,
                             {{markerNameKey, localized("Song 01")},
                              {colorIndexKey, 0},
                              {equallySpacedKey, false},
                              {firstMarkerKey, qint64(0)},
                              {intervalMarkersKey, qint64(60 * rate)},
                              {minimalLengthKey, qint64(rate)},
                              {silenceLevelKey, -20.0f}})
    {
        form().addText(markerNameKey, "Marker name");
        // Named as the marker strip draws them.
        std::vector<SettingsForm::Choice> colors;
        colors.reserve(ZVMarker::colorCount);
        for (int index = 0; index < ZVMarker::colorCount; ++index)
            colors.push_back({QString("Marker Color %1").arg(index), index});
        form().addChoice(colorIndexKey, "Color", colors);
        QCheckBox* spaced = form().addCheckBox(equallySpacedKey, "At equal intervals instead of at silences");
        const auto atSilences = [spaced] { return !spaced->isChecked(); };
        const NumberStyle frames{.minimum = 0, .maximum = 1e12, .unit = "frames"};
        form().enableWhen(form().addNumber(minimalLengthKey, "Minimal silence", frames), atSilences);
        form().enableWhen(form().addNumber(silenceLevelKey, "Silence below",
                                           {.minimum = -120, .maximum = 0, .decimals = 1, .unit = "dB"}),
                          atSilences);
        form().enableWhen(form().addNumber(firstMarkerKey, "First marker at", frames), equallySpacedKey);
        form().enableWhen(form().addNumber(intervalMarkersKey, "Interval",
                                           {.minimum = 200, .maximum = 1e12, .unit = "frames"}),
                          equallySpacedKey);
    }
};

} // namespace

void ZVSoundWindowController::registerMarkerFileCommands()
{
    // Where the sound's file lies, for the panels; else the music folder.
    const auto soundFolder = [this] {
        return document_.filePath().isEmpty() ? soundsFolder() : folderOfPath(document_.filePath());
    };
    const auto withMarkers = [this] { return document_.markers().count() > 0; };
    handleCommand(
        this, command::exportMarkers,
        [this, soundFolder] {
            const QString name = localized("%@ (%@)", QFileInfo(document_.displayName()).completeBaseName(),
                                           localized("Markers"))
                                 + ".cue";
            const QString path =
                choosePathToSave(this, localized("Export Markers"), QDir(soundFolder()).filePath(name),
                                 localized("Cue sheets (*.cue)"));
            if (!path.isEmpty())
                exportMarkersTo(document_, path);
        },
        withMarkers);
    handleCommand(this, command::importMarkers, [this, soundFolder] {
        const QString path = chooseFileToOpen(this, localized("Import Markers"), soundFolder(),
                                              localized("Cue sheets (*.cue);;All files (*)"));
        if (!path.isEmpty())
            importMarkersFrom(document_, path);
    });
    handleCommand(
        this, command::splitAccordingToMarkers,
        [this, soundFolder] {
            const ZVSoundFormat* format = document_.format();
            if (const auto* remembered = ZVSoundFormatManager::sharedInstance().formatForName(
                    defaults().stringForKey(splitFormatKey)))
                format = remembered;
            ReadableTracks tracks;
            for (const TrackPtr& track : document_.tracks())
                tracks.push_back(track->snapshot());
            const DialogOver<QFileDialog> panel(this, localized("Split"));
            panel->setAcceptMode(QFileDialog::AcceptSave);
            panel->setFileMode(QFileDialog::AnyFile);
            panel->setLabelText(QFileDialog::Accept, localized("Split"));
            panel->setLabelText(QFileDialog::FileName, localized("Split To:"));
            auto* accessory = new ZVSoundSaveController(document_.metadata(), format, tracks);
            accessory->setParent(panel.get());
            accessory->setNamesFolder(true);
            accessory->setSavePanel(panel.get());
            auto* nameTracks =
                new QCheckBox(localized("Number the pieces and title them by their names"), panel.get());
            nameTracks->setChecked(defaults().boolForKey(setting::nameTracks));
            if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
                grid->addWidget(nameTracks, grid->rowCount(), 0, 1, grid->columnCount());
            panel->setDirectory(soundFolder());
            // The name is a folder's: the panel must not give it an extension.
            panel->setDefaultSuffix({});
            panel->setOption(QFileDialog::DontConfirmOverwrite);
            panel->selectFile(QFileInfo(document_.displayName()).completeBaseName());
            // Once the window has gone, so has all that this could reach.
            if (panel->exec() != QDialog::Accepted || panel.isGone() || panel->selectedFiles().isEmpty()
                || !accessory->format())
                return;
            defaults().setValue(splitFormatKey, accessory->format()->formatName());
            defaults().setValue(setting::nameTracks, nameTracks->isChecked() ? 1 : 0);
            splitToFolder(document_, panel->selectedFiles().front(), *accessory->format(),
                          accessory->metadata());
        },
        withMarkers);
    handleCommand(
        this, command::generateMarkers,
        [this] {
            presentDialog(
                std::make_unique<GenerateMarkersDialog>(document_.rate()), this,
                [this](GenerateMarkersDialog& dialog) {
                    const QVariantMap settings = dialog.settings();
                    const int color = settings.value(colorIndexKey).toInt();
                    const QString pattern = settings.value(markerNameKey).toString();
                    if (settings.value(equallySpacedKey).toBool()) {
                        document_.markers().addMarkers(equallySpacedMarkers(
                            pattern, std::max(0.0, settings.value(firstMarkerKey).toDouble()),
                            settings.value(intervalMarkersKey).toDouble(), document_.length(), color));
                        return;
                    }
                    const TrackPtr track = document_.currentTrack();
                    if (!track)
                        return;
                    const SilenceSearch search{
                        .threshold =
                            float(std::exp(settings.value(silenceLevelKey).toDouble() * std::log(10.0) / 20)),
                        .minimalLength = std::max<qint64>(settings.value(minimalLengthKey).toLongLong(), 0),
                        .pattern = pattern,
                        .colorIndex = color,
                    };
                    // A snapshot: edits made meanwhile do not disturb the search.
                    const SoundData sound = track->sound().data();
                    const ZVSoundSelection range = track->sound().selection();
                    const Frame origin = track->offset();
                    auto found = std::make_shared<std::optional<Markers>>();
                    runTask(
                        localized("Generate markers"), this,
                        [=](ZVProcessing& task) {
                            task.setCanCancel(true);
                            *found = silenceMarkers(sound, range, origin, search, [&task](double done) {
                                return task.progressTask(float(done));
                            });
                        },
                        [this, found](TaskOutcome outcome) {
                            if (outcome == TaskOutcome::Completed && *found && !(*found)->empty())
                                document_.markers().addMarkers(**found);
                        });
                });
        },
        [this] { return document_.length() > 0; });
}
