#pragma once

#include <QString>
#include <QVariantMap>

/// The folder that holds the program, found from where the framework library was loaded.
QString bundlePath();

/// The absolute path of a file in the bundle's resources, such as "icons/play.svg".
QString resourcePath(const QString& name);

/// The bundle's "Info.plist": its identifier, version, build number and the addresses it serves from.
/// Read once; empty if it is missing.
const QVariantMap& bundleInfo();
