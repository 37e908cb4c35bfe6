#pragma once

#include <QString>

enum class StandardFolder {
    // The program's own, inside the XDG folders
    settings,
    applicationSupport,
    caches,
    state,
    // The person's
    music,
    desktop,
    documents,
};

/// The folder's path. It may not exist if it was not to be created, or could not be.
QString folderOfType(StandardFolder type, bool create = true);

/// Where panels for sounds begin when nothing else says: the person's music folder, else the home folder.
QString soundsFolder();
