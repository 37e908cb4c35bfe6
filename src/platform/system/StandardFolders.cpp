#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString pathOf(StandardFolder type)
{
    const QString own = "/KorvaneVell";
    switch (type) {
    case StandardFolder::settings:
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + own;
    case StandardFolder::applicationSupport:
        return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + own;
    case StandardFolder::caches:
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + own;
    case StandardFolder::state: {
        const QString chosen = qEnvironmentVariable("XDG_STATE_HOME");
        return (chosen.startsWith('/') ? chosen : QDir::homePath() + "/.local/state") + own;
    }
    case StandardFolder::music: return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    case StandardFolder::desktop: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case StandardFolder::documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    Q_UNREACHABLE();
}

} // namespace

QString folderOfType(StandardFolder type, bool create)
{
    QString path = pathOf(type);
    if (create)
        QDir().mkpath(path);
    return path;
}

QString soundsFolder()
{
    const QString music = folderOfType(StandardFolder::music, false);
    return QFileInfo(music).isDir() ? music : QDir::homePath();
}
