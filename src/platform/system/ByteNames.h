#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QUrl;

// Files whose names are bytes that are not UTF-8, as older disks and archives hold. Qt cannot name them:
// it turns such bytes into replacement characters, which name no file. Such a file is reached through a
// stand-in, a symbolic link in a private folder of this process that bears the name as it can be shown
// and points at the bytes, so that Qt, every reader and the tools open it unchanged. Whatever must reach
// the file itself (the rename of a save, the list of recent files) asks for its bytes. Any thread.

/// Removes the stand-ins that processes which ended without their own cleaning left; never those of a
/// process that runs, nor anything of another user's.
void removeStandInsOfEndedProcesses();

/// A path for the file of these bytes: their text when they are UTF-8, else its stand-in; a relative one
/// is taken from the current folder. Where no stand-in can be made, the text with replacement characters.
QString pathForBytes(const QByteArray& path);

/// The local file that an address names, by the bytes of its percent-encoded path; empty for others.
QString pathForAddress(const QUrl& address);

/// The bytes of the file that a path names, seen through the stand-ins; a path of neither is its own.
QByteArray bytesOfPath(const QString& path);

/// The bytes of the file a path names once every link is followed; empty where it cannot be reached.
QByteArray realBytesOfPath(const QString& path);

/// A file name as a person can read it: what is UTF-8 as it is, every other byte as in Latin-1.
QString readableName(const QByteArray& name);

/// The folder that holds the file of a path, for panels that start beside it.
QString folderOfPath(const QString& path);

/// Every entry of a folder, hidden ones too, as paths; those whose names are not UTF-8 by stand-ins.
QStringList entriesOfFolder(const QString& folder);

/// A path that can be kept across runs: the path itself, or for a stand-in an address of the bytes.
QString storedFormOfPath(const QString& path);

/// The path of a kept form.
QString pathOfStoredForm(const QString& stored);
