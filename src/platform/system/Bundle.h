#pragma once

#include <QString>

/// The folder that holds the program, found from where the framework library was loaded.
QString bundlePath();

/// The absolute path of a file in the bundle's resources, such as "icons/play.svg".
QString resourcePath(const QString& name);
