#pragma once

/// Lets every built-in feature, and then every plug-in, register its formats, actions and menu items.
void loadPlugins();
