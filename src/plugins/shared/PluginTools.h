#pragma once

#include "framework/formats/ToolFormats.h"

/// A tool that the plug-ins start, from the plug-ins' folder or else from the system; or the error with
/// the given sentence when it is in neither.
QString pluginTool(const QString& name, const char* missingMessage);

/// The metadata, with the entries of the stored settings under that key where it has none.
Metadata withStoredSettings(const Metadata& metadata, const QString& settingsKey);
