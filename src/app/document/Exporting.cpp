// Writing a track, a range or the whole document to a file of its own, which leaves the document as it is.

#include "app/document/Exporting.h"

#include "app/document/Splitting.h"
#include "app/document/ZVSoundDocument.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr auto checkLibraryKey = "ZVExportCheckITunes";

} // namespace

void exportTrack(ZVSoundDocument& document, const TrackPtr& track, const QString& path,
                 const ZVSoundFormat& format, Metadata metadata)
{
    setMarkers(metadata, document.markers().markers());
    const TrackPtr taken = track->snapshot();
    document.runTask(localized("Write file '%@'", QFileInfo(path).fileName()),
                     [taken, path, &format, metadata](ZVProcessing& task) {
                         format.writeTracks({taken}, path, metadata, task);
                     });
}

ZVSoundSelection selectionInDocument(const ZVSoundDocument& document)
{
    const TrackPtr track = document.currentTrack();
    if (!track)
        return {};
    const ZVSoundSelection selection = track->sound().selection();
    return {selection.start() + track->offset(), selection.end() + track->offset(), selection.mask()};
}

void saveRange(ZVSoundDocument& document, const ZVSoundSelection& range, const QString& path,
               const ZVSoundFormat& format, Metadata metadata)
{
    setMarkers(metadata, markersWithin(document.markers().markers(), range));
    document.runFileTask(localized("Save sound segment"), path,
                         [&document, range, path, &format, metadata](ZVProcessing& task) {
                             task.setTaskName(localized("Write file '%@'", QFileInfo(path).fileName()));
                             document.saveSegment(range.start(), range.end(), path, metadata, format, task);
                         });
}

QString freePath(const QString& folder, const QString& name, const QString& extension)
{
    const QString base = segmentFileName(name);
    QString path = QDir(folder).filePath(base + "." + extension);
    for (int n = 1; QFileInfo(path).exists() || QFileInfo(path).isSymLink(); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.%3").arg(base).arg(n).arg(extension));
    return path;
}

void exportWithExtension(ZVSoundDocument& document, const QString& extension)
{
    const QString failure = localized("Adding the file to iTunes failed");
    QWidget* window = document.window();
    if (document.tracks().size() != 1)
        return ZVErrorPresenter::showMessage(failure, localized("You can only add single-track documents"),
                                             window);
    // Both are written by the AAC format's writer; only the extension differs.
    const ZVSoundFormat* format = ZVSoundFormatManager::sharedInstance().formatForExtension("m4a");
    if (!format || !format->properties().canWrite)
        return ZVErrorPresenter::showMessage(failure, localized("The exporter is missing!"), window);
    const AlertInfo notice{
        .mainMessage = localized("Please ensure that iTunes is configured"),
        .secondaryMessage = localized("iTunes warning"),
        .mainButton = localized("OK"),
        .secondaryButton = localized("Cancel"),
        .dontDisplayPrefs = checkLibraryKey,
    };
    const QPointer<ZVSoundDocument> target(&document);
    ZVErrorPresenter::showInfo(notice, window, [target, format, extension](AlertButton answer) {
        if (answer != AlertButton::Main || !target || target->tracks().size() != 1)
            return;
        ZVSoundDocument& document = *target;
        const TrackPtr track = document.tracks().front();
        Metadata metadata = document.metadata();
        if (!format->settingsForMetadata(metadata, track->sound().quality()))
            return;
        if (metadata.value(meta::title).toString().isEmpty())
            metadata[meta::title] = QFileInfo(document.displayName()).completeBaseName();
        setMarkers(metadata, document.markers().markers());
        const QString folder = folderOfType(StandardFolder::music);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            return ZVErrorPresenter::showMessage(localized("Adding the file to iTunes failed"),
                                                 localized("The directory %@ could not be created!", folder),
                                                 document.window());
        const QString path = freePath(folder, metadata.value(meta::title).toString(), extension);
        const TrackPtr taken = track->snapshot();
        document.runFileTask(
            localized(extension == "m4a" ? "Export to iTunes Library" : "Export as Ringtone"), path,
            [taken, path, format, metadata](ZVProcessing& task) {
                task.setTaskName(localized("Export to format: %@", format->localizedFormatName()));
                format->writeTracks({taken}, path, metadata, task);
            },
            true);
    });
}
