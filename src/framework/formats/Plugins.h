#pragma once

#include <QString>

/// The one function that a plug-in exports. It registers what the plug-in brings.
extern "C" [[gnu::visibility("default")]] void loadPlug();

/// The bundle's plugins folder, the only place from which plug-ins are loaded.
QString pluginsFolder();

/// Loads each shared library named *.bundle there, in the order of the names, and calls its `loadPlug`.
/// One that cannot be loaded is skipped. Main thread.
void loadPluginBundles(const QString& folder = pluginsFolder());
