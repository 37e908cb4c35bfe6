#include "app/widgets/ZVLocationController.h"

#include "framework/core/Strings.h"
#include "framework/ui/FilePanels.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QDir>
#include <QFileIconProvider>

namespace {

constexpr auto locationsListKey = "ZVLocationsList";
constexpr qsizetype favouritesKept = 5;
constexpr int kindRole = Qt::UserRole;
constexpr int pathRole = Qt::UserRole + 1;

QString standardised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString askForFolder(QWidget* window, const QString& title)
{
    return chooseFolder(window, title, QDir::homePath());
}

} // namespace

void addFavourite(const QString& path)
{
    QStringList list = ZVLocationController::favourites();
    list.removeOne(path);
    list.append(path);
    if (list.size() > favouritesKept)
        list.removeFirst();
    defaults().setValue(locationsListKey, QVariant(list).toList());
}

ZVLocationController::ZVLocationController(QComboBox* button, QWidget* window)
    : QObject(button)
    , button_(button)
    , window_(window)
    , originalString_(localized("Original Location"))
{
    button_->setAccessibleName(localized("Location"));
    connect(button_, &QComboBox::activated, this, &ZVLocationController::choose);
    updateMenu();
}

void ZVLocationController::setHasOriginal(bool hasOriginal)
{
    hasOriginal_ = hasOriginal;
    updateMenu();
}

QStringList ZVLocationController::standardLocations()
{
    QStringList locations;
    for (const StandardFolder folder :
         {StandardFolder::music, StandardFolder::desktop, StandardFolder::documents}) {
        const QString path = standardised(folderOfType(folder, false));
        if (QFileInfo(path).isDir() && !locations.contains(path))
            locations.append(path);
    }
    if (const QString home = standardised(QDir::homePath()); !locations.contains(home))
        locations.append(home);
    return locations;
}

QStringList ZVLocationController::favourites()
{
    return defaults().value(locationsListKey).toStringList();
}

void ZVLocationController::addItem(const QString& title, Kind kind, const QString& path)
{
    button_->addItem(title);
    const int index = button_->count() - 1;
    button_->setItemData(index, int(kind), kindRole);
    button_->setItemData(index, path, pathRole);
    if (!path.isEmpty())
        button_->setItemIcon(index, QFileIconProvider().icon(QFileInfo(path)));
}

void ZVLocationController::updateMenu()
{
    const QSignalBlocker quiet(button_);
    button_->clear();
    if (hasOriginal_) {
        addItem(originalString_, Kind::Original);
        button_->insertSeparator(button_->count());
    }
    const QStringList standard = standardLocations();
    const auto addFolder = [this](const QString& path) {
        if (QFileInfo(path).isDir())
            addItem(QDir(path).dirName().isEmpty() ? path : QFileInfo(path).fileName(), Kind::Folder, path);
    };
    for (const QString& path : standard)
        addFolder(path);
    button_->insertSeparator(button_->count());
    for (const QString& path : favourites()) {
        if (!standard.contains(path))
            addFolder(path);
    }
    addItem(localized("Other..."), Kind::Other);
    addItem(localized("Clear Favorites"), Kind::Clear);
    updateSelection();
}

bool ZVLocationController::selectPath(const QString& path)
{
    for (int index = 0; index < button_->count(); ++index) {
        if (button_->itemData(index, kindRole).toInt() == int(Kind::Folder)
            && button_->itemData(index, pathRole).toString() == path) {
            button_->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

void ZVLocationController::updateSelection()
{
    // A folder that has gone gets no entry, so looking for one would rebuild the menu without end.
    if (!QFileInfo(location_).isDir())
        location_.clear();
    if (location_.isEmpty()) {
        button_->setCurrentIndex(0);
        return;
    }
    if (selectPath(location_))
        return;
    addFavourite(location_);
    updateMenu();
}

void ZVLocationController::setLocation(const QString& path)
{
    location_ = !path.isEmpty() && QFileInfo(path).isDir() ? standardised(path) : QString();
    updateSelection();
    emit locationChanged();
}

void ZVLocationController::choose(int index)
{
    switch (Kind(button_->itemData(index, kindRole).toInt())) {
    case Kind::Original: return setLocation({});
    case Kind::Folder: return setLocation(button_->itemData(index, pathRole).toString());
    case Kind::Other: return chooseOther();
    case Kind::Clear: return clearMenu();
    }
}

void ZVLocationController::chooseOther()
{
    const QPointer self(this);
    const QString chosen = askForFolder(window_, localized("Other..."));
    if (!self)
        return;
    if (chosen.isEmpty())
        return updateSelection();
    if (const QString path = standardised(chosen); !selectPath(path)) {
        addFavourite(path);
        updateMenu();
    }
    setLocation(chosen);
}

void ZVLocationController::clearMenu()
{
    defaults().remove(locationsListKey);
    // The folder in use stays chosen, and so shown, even when it was a favourite.
    updateMenu();
}
