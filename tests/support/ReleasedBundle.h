#pragma once

#include <QString>

/// A released copy at the path: its Info.plist with the build number, the relauncher, and in place of
/// the program a script that writes the build number to "started" beside the folder when it starts.
void makeReleasedBundle(const QString& path, int build);
