#include "app/shell/DocumentMenus.h"

#include "app/document/ZVDocumentController.h"
#include "app/shell/Opening.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/ByteNames.h"

#include <QActionGroup>
#include <QDir>
#include <QMenu>

namespace {

/// The group holds the list's items, and is empty again when `fill` is called.
void refillOnShow(QMenu& menu, std::function<void(QActionGroup&)> fill)
{
    auto* items = new QActionGroup(&menu);
    QObject::connect(&menu, &QMenu::aboutToShow, items, [items, fill = std::move(fill)] {
        qDeleteAll(items->actions());
        fill(*items);
    });
}

QAction* addItem(QActionGroup& items, QString title)
{
    return items.addAction(title.replace('&', "&&"));
}

/// The file's name, with its folder where that alone tells it from another.
QString titleAmong(const QStringList& paths, const QFileInfo& file)
{
    const auto namesakes = std::ranges::count(paths, file.fileName(),
                                              [](const QString& path) { return QFileInfo(path).fileName(); });
    return namesakes > 1 ? file.fileName() + " — " + folderOfPath(file.filePath()) : file.fileName();
}

} // namespace

void listRecentFiles(QMenu& menu)
{
    QAction* separator = menu.addSeparator();
    addCommand(&menu, command::clearRecentDocuments);

    refillOnShow(menu, [&menu, separator](QActionGroup& items) {
        const QStringList paths = ZVDocumentController::sharedInstance().recentFiles();
        for (const QString& path : paths) {
            QAction* item = addItem(items, titleAmong(paths, QFileInfo(path)));
            QObject::connect(item, &QAction::triggered, [path] { openPaths({path}); });
            menu.insertAction(separator, item);
        }
    });
}

void listOpenDocuments(QMenu& menu)
{
    refillOnShow(menu, [&menu](QActionGroup& items) {
        const auto& controller = ZVDocumentController::sharedInstance();
        for (ZVDocument* document : controller.documents()) {
            if (!document->mainWindow())
                continue;
            QAction* item = addItem(items, document->displayName());
            item->setCheckable(true);
            item->setChecked(document == controller.currentDocument());
            QObject::connect(item, &QAction::triggered, document, &ZVDocument::showWindows);
            menu.addAction(item);
        }
    });
}
