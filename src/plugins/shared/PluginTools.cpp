#include "plugins/shared/PluginTools.h"

#include "framework/core/Strings.h"
#include "framework/formats/Plugins.h"
#include "platform/system/UserDefaults.h"

#include <QStandardPaths>

QString pluginTool(const QString& name, const char* missingMessage)
{
    QString path = QStandardPaths::findExecutable(name, {pluginsFolder()});
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw ZVError(localized(missingMessage));
    return path;
}

Metadata withStoredSettings(const Metadata& metadata, const QString& settingsKey)
{
    Metadata merged = metadata;
    for (const auto& [key, value] : defaults().value(settingsKey).toMap().asKeyValueRange())
        merged.insert(key, merged.value(key, value));
    return merged;
}
