#include "app/audiounits/PresetFiles.h"

#include "framework/core/FileReplacement.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/ui/ZVSettingsController.h"
#include "platform/system/PropertyList.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

constexpr auto nameKey = ZVSettingsController::nameKey;
constexpr auto valueKey = ZVSettingsController::valueKey;

} // namespace

QVariantMap readPresetFile(const QString& path)
{
    const std::optional<QVariant> list = readPropertyList(path);
    QVariantMap state = list ? list->toMap() : QVariantMap();
    if (!list || list->typeId() != QMetaType::QVariantMap || state.value(nameKey).toString().isEmpty())
        throw ZVError(localized("This does not seem to be a valid Audio Units preset file"));
    return state;
}

void writePresetFile(const QString& path, const QVariantMap& state)
{
    QVariantMap named = state;
    named[nameKey] = QFileInfo(path).completeBaseName();
    const QString failed = localized("The preset could not be saved as “%@”.", QFileInfo(path).fileName());
    try {
        FileReplacement replacement(path);
        QFile file(replacement.path());
        const QByteArray bytes = serializePropertyList(named);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
            throw ZVError(file.errorString());
        file.close();
        replacement.commit();
    } catch (const ZVError& error) {
        throw ZVError(failed + ' ' + error.message());
    }
}

PresetImport importPreset(QVariantList presets, const QVariantMap& file,
                          const std::function<bool(const QString& name)>& replace)
{
    const QString name = file.value(nameKey).toString();
    for (qsizetype index = 0; index < presets.size(); ++index) {
        if (presets[index].toMap().value(nameKey).toString() != name)
            continue;
        if (!replace(name))
            return {std::move(presets), index, false};
        presets.removeAt(index);
        break;
    }
    presets.append(QVariantMap{{nameKey, name}, {valueKey, QVariantMap{{paramsKey, file}}}});
    const qsizetype last = presets.size() - 1;
    return {std::move(presets), last, true};
}

QVariantList mergeOlderPresets(const QVariantList& present, const QVariantList& older)
{
    if (present.isEmpty())
        return older;
    QSet<QString> names;
    for (const QVariant& preset : present)
        names.insert(preset.toMap().value(nameKey).toString());
    QVariantList merged = present;
    for (const QVariant& preset : older) {
        const QString name = preset.toMap().value(nameKey).toString();
        if (!name.isEmpty() && !names.contains(name)) {
            merged.append(preset);
            names.insert(name);
        }
    }
    return merged;
}
