#pragma once

#include <QStringList>

class QMimeData;
class QWidget;

/// Opens each file, and every sound file below each folder.
void openPaths(const QStringList& paths);

/// Asks which files to open.
void runOpenPanel();

/// Where a panel for opening starts.
QString startingFolder();

/// The files of a known format in a folder and below it. No folder is visited twice, whatever links say.
QStringList soundFilesIn(const QString& folder);

/// The local files that a drag carries, as addresses or as a music library's list of tracks.
QStringList pathsIn(const QMimeData& data);

/// Makes the window open what is dropped on it, wherever none of its views takes the drop.
void openDropsOn(QWidget& window);
