#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// The released form of the program is a zip archive of its folder "KorvaneVell.app", signed with
// Ed25519. These functions judge and unpack such an archive, and swap the folders. Any thread.

/// Compares "10.10" and "10.9" as numbers run by run: negative, zero or positive.
int compareNumerically(const QString& left, const QString& right);

/// Reads the update information, a property list, and answers it when it announces a build newer than
/// `runningBuild` for a system no newer than `systemVersion`; nothing when it does not. Throws `ZVError`
/// when it is damaged or lacks what a download needs.
std::optional<QVariantMap> newerVersionIn(const QByteArray& information, const QString& runningBuild,
                                          const QString& systemVersion);

/// Whether the detached signature (64 bytes) of the archive is good for the public key (32 bytes).
bool verifyUpdateSignature(const QByteArray& archive, const QByteArray& signature,
                           const QByteArray& publicKey);

/// Unpacks into the folder, which should be new and empty, and gives the path of the one folder that
/// the archive holds. Throws, having unpacked nothing, when an entry would leave the folder (an absolute
/// path, "..", a link) or the archive is damaged or holds anything but one folder.
QString unpackUpdate(const QByteArray& archive, const QString& folder);

/// Throws unless the unpacked folder is our program with the announced build number, newer than ours.
void checkUnpackedBundle(const QString& path, const QString& identifier, const QString& announcedBuild,
                         const QString& runningBuild);

/// Whether the folder is a released copy of ours, which updating and moving may replace; a build
/// tree or a copy that the system's packages installed is not.
bool isPackagedBundle(const QString& path);

/// A new private folder below `parent`.
QString makePrivateFolder(const QString& parent, const QString& prefix);
