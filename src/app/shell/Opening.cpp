#include "app/shell/Opening.h"

#include "app/document/ZVDocumentController.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/ui/Commands.h"
#include "framework/ui/DialogOver.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/ByteNames.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Threads.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>

#include <deque>

namespace {

constexpr const char* trackListTypes[] = {"application/x-track-list+plist", "com.apple.itunes.metadata"};

void collectSoundFiles(const QString& folder, QSet<QByteArray>& visited, QStringList& files)
{
    const QByteArray realFolder = realBytesOfPath(folder);
    if (realFolder.isEmpty() || visited.contains(realFolder))
        return;
    visited.insert(realFolder);

    for (const QString& path : entriesOfFolder(folder)) {
        const QFileInfo entry(path);
        if (entry.isDir())
            collectSoundFiles(entry.filePath(), visited, files);
        else if (entry.isFile() && ZVDocumentController::sharedInstance().typeForFile(entry.filePath()))
            files.append(entry.filePath());
    }
}

QList<QUrl> trackLocationsIn(const QMimeData& data)
{
    for (const char* type : trackListTypes) {
        const auto list = data.hasFormat(type) ? parsePropertyList(data.data(type)) : std::nullopt;
        if (!list)
            continue;
        QList<QUrl> locations;
        for (const QVariant& track : list->toMap().value("Tracks").toMap())
            locations.append(QUrl(track.toMap().value("Location").toString()));
        return locations;
    }
    return {};
}

QString soundFilesFilter()
{
    QStringList patterns;
    for (const QString& extension : ZVSoundFormatManager::sharedInstance().allFormatTypes())
        patterns << "*." + extension << "*." + extension.toUpper();
    return localized("Sound Files") + " (" + patterns.join(' ') + ")";
}

class DropOpener final : public QObject {
public:
    using QObject::QObject;

private:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::DragEnter && event->type() != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = pathsIn(*drop->mimeData());
        if (paths.isEmpty())
            return false;

        // Never a move, after which the sender would delete the files.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            inMainAfter(0, qApp, [paths] { openPaths(paths); });
        return true;
    }
};

std::deque<QString>& waitingFailures()
{
    static std::deque<QString> failures;
    return failures;
}

/// Alerts that open together stack with the last on top, so failures to open are shown one at a
/// time, each after the one before has been answered, in the order of the files.
void presentOpeningFailure(const QString& message)
{
    auto& waiting = waitingFailures();
    waiting.push_back(message);
    if (waiting.size() > 1)
        return;
    inMainAfter(0, qApp, [] {
        for (auto& failures = waitingFailures(); !failures.empty(); failures.pop_front())
            ZVErrorPresenter::showInfo({.mainMessage = failures.front()});
    });
}

} // namespace

void openPaths(const QStringList& paths)
{
    auto& controller = ZVDocumentController::sharedInstance();
    for (const QString& path : paths) {
        const QFileInfo entry(path);
        if (entry.isDir()) {
            // A file of a folder that no document reads is passed over without a word, but a folder
            // that gives nothing to open is told.
            const QStringList files = soundFilesIn(path);
            if (files.isEmpty())
                presentOpeningFailure(localized("No sound file in folder", entry.fileName()));
            for (const QString& file : files)
                controller.openDocument(file);
        } else if (!entry.exists()) {
            // Told here, by its name and in turn, rather than by a document that fails to read it.
            presentOpeningFailure(localized("No such file", entry.fileName()));
        } else if (!controller.openDocument(path)) {
            presentOpeningFailure(localized("Cannot open file", entry.fileName()));
        }
    }
}

void runOpenPanel()
{
    const DialogOver<QFileDialog> panel(frontWindow(), localized("Open"), startingFolder());
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setOption(QFileDialog::HideNameFilterDetails);
    panel->setNameFilters({soundFilesFilter(), localized("All Files") + " (*)"});
    if (panel->exec() == QDialog::Accepted && !panel.isGone())
        openPaths(panel->selectedFiles());
}

QString startingFolder()
{
    for (const QString& file : ZVDocumentController::sharedInstance().recentFiles()) {
        if (const QDir folder(folderOfPath(file)); folder.exists())
            return folder.path();
    }
    return soundsFolder();
}

QStringList soundFilesIn(const QString& folder)
{
    QSet<QByteArray> visited;
    QStringList files;
    collectSoundFiles(folder, visited, files);
    return files;
}

QStringList pathsIn(const QMimeData& data)
{
    const QList<QUrl> tracks = trackLocationsIn(data);
    QStringList paths;
    for (const QUrl& url : tracks.isEmpty() ? data.urls() : tracks)
        if (url.isLocalFile())
            paths.append(pathForAddress(url));
    return paths;
}

void openDropsOn(QWidget& window)
{
    window.setAcceptDrops(true);
    window.installEventFilter(new DropOpener(&window));
}
