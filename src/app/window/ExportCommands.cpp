// The commands that write part of a document to a file of its own: a track, the selection, the raw
// samples, and the music folder; and the sheet of the tags that such files carry.

#include "app/document/Exporting.h"
#include "app/document/RawExport.h"
#include "app/document/Splitting.h"
#include "app/document/ZVSoundDocument.h"
#include "app/document/ZVSoundSaveController.h"
#include "app/window/ZVMetadataController.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/DialogOver.h"
#include "platform/system/ByteNames.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>

#include <functional>

namespace {

constexpr auto exportTrackFormatKey = "ZVExportTrackDefaultFormat";
constexpr auto selectionFormatKey = "ZVSelectionDefaultFormat";
constexpr auto rawEndiannessKey = "ZVRawEndianness";

using ExportHandler =
    std::function<void(const QString& path, const ZVSoundFormat& format, Metadata metadata)>;

/// The save panel with the format accessory, which weighs what the format would lose of `tracks` and
/// the markers; the handler runs only when the person confirmed a name in a format that can write.
void exportDialog(ZVSoundDocument& document, const QString& title, const QString& name, const char* formatKey,
                  const Tracks& exported, const Markers& markers, const ExportHandler& handler)
{
    ReadableTracks tracks;
    for (const TrackPtr& track : exported)
        tracks.push_back(track->snapshot());
    Metadata metadata = document.metadata();
    setMarkers(metadata, markers);
    const ZVSoundFormat* format = document.format();
    if (const auto* remembered =
            ZVSoundFormatManager::sharedInstance().formatForName(defaults().stringForKey(formatKey));
        remembered && remembered->properties().canWrite)
        format = remembered;
    const auto choice =
        runSavePanel(document.window(), title, metadata, format, tracks,
                     document.filePath().isEmpty() ? QString() : folderOfPath(document.filePath()), name,
                     [&] { return !document.isClosed(); });
    if (!choice || !choice->format)
        return;
    defaults().setValue(formatKey, choice->format->formatName());
    handler(choice->path, *choice->format, choice->metadata);
}

/// The document's name less its extension, with "(what)" after it when there is one.
QString proposedName(const ZVSoundDocument& document, const QString& what)
{
    const QString name = QFileInfo(document.displayName()).completeBaseName();
    return what.isEmpty() ? name : localized("%@ (%@)", name, what);
}

} // namespace

void ZVSoundWindowController::exportCurrentTrack()
{
    const TrackPtr track = document_.currentTrack();
    if (!track)
        return;
    exportDialog(document_, localized("Export Track"),
                 proposedName(document_, track->metadata().value(trackKey::name).toString()),
                 exportTrackFormatKey, {track}, document_.markers().markers(),
                 [this, track](const QString& path, const ZVSoundFormat& format, Metadata metadata) {
                     exportTrack(document_, track, path, format, std::move(metadata));
                 });
}

void ZVSoundWindowController::registerExportCommands()
{
    // The document's exports rest while it is being saved, as its edits do.
    const auto withSound = [this] {
        const TrackPtr track = document_.currentTrack();
        return track && track->sound().length() > 0 && !document_.isSavingNow();
    };
    handleCommand(
        this, command::exportTrack, [this] { exportCurrentTrack(); }, withSound);
    handleCommand(
        this, command::saveSelectionAs,
        [this] {
            exportDialog(
                document_, localized("Save Selection"), proposedName(document_, localized("Selection")),
                selectionFormatKey, document_.tracks(),
                markersWithin(document_.markers().markers(), selectionInDocument(document_)),
                [this](const QString& path, const ZVSoundFormat& format, Metadata metadata) {
                    // The selection as it is when the person confirms.
                    saveRange(document_, selectionInDocument(document_), path, format, std::move(metadata));
                });
        },
        [this] {
            const TrackPtr track = document_.currentTrack();
            return track && !track->sound().selection().isEmpty();
        });
    handleCommand(
        this, command::exportRawData,
        [this] {
            const DialogOver<QFileDialog> panel(this, localized("Export Raw Data"));
            panel->setAcceptMode(QFileDialog::AcceptSave);
            panel->setFileMode(QFileDialog::AnyFile);
            panel->setOption(QFileDialog::DontUseNativeDialog);
            panel->setNameFilter(localized("Raw data (*.raw)"));
            panel->setDefaultSuffix("raw");
            panel->setDirectory(document_.filePath().isEmpty() ? soundsFolder()
                                                               : folderOfPath(document_.filePath()));
            panel->selectFile(proposedName(document_, localized("Raw")) + ".raw");
            auto* order = new QComboBox(panel.get());
            order->addItem(localized("Little-endian"), 1);
            order->addItem(localized("Big-endian"), 0);
            order->setAccessibleName(localized("Byte order"));
            order->setCurrentIndex(order->findData(defaults().intForKey(rawEndiannessKey, 1) == 0 ? 0 : 1));
            if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
                auto* label = new QLabel(localized("Byte order:"));
                label->setBuddy(order);
                grid->addWidget(label, grid->rowCount(), 0);
                grid->addWidget(order, grid->rowCount() - 1, 1);
            }
            // Once the window has gone, so has all that this could reach.
            if (panel->exec() != QDialog::Accepted || panel.isGone())
                return;
            const bool little = order->currentData().toInt() == 1;
            defaults().setValue(rawEndiannessKey, little ? 1 : 0);
            const TrackPtr track = document_.currentTrack();
            if (panel->selectedFiles().isEmpty() || !track)
                return;
            const QString path = panel->selectedFiles().front();
            const SoundData sound = track->sound().data();
            document_.runFileTask(
                localized("Export raw data"), path,
                [sound, path, little](ZVProcessing& task) { exportRawDataTo(sound, path, little, task); });
        },
        [this] { return document_.currentTrack() && document_.length() > 0 && !document_.isSavingNow(); });
    handleCommand(
        this, command::getInfos,
        [this] {
            const ZVSoundFormat* format = document_.format();
            presentDialog(
                std::make_unique<ZVMetadataController>(document_.metadata(),
                                                       format ? format->localizedFormatName() : QString()),
                this, [this](ZVMetadataController& sheet) { document_.setUndoMetadata(sheet.metadata()); });
        },
        // The end of a save puts back the tags that it wrote.
        [this] { return !document_.isSavingNow(); });
    const auto single = [this] {
        return document_.tracks().size() == 1 && document_.length() > 0 && !document_.isSavingNow();
    };
    handleCommand(
        this, command::exportToLibrary, [this] { exportWithExtension(document_, "m4a"); }, single);
    handleCommand(
        this, command::exportAsRingtone, [this] { exportWithExtension(document_, "m4r"); }, single);
}
