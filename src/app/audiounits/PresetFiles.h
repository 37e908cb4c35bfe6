#pragma once

#include <QVariantList>

#include <functional>

// A unit's presets: the files that carry one preset from machine to machine, and the lists of presets
// that the settings store keeps per unit.

inline constexpr auto presetFileExtension = "aupreset";
inline constexpr auto paramsKey = "params";

/// The unit's state in a preset file, with its "name". Throws `ZVError` for a file that holds no
/// dictionary with a name.
QVariantMap readPresetFile(const QString& path);

/// Writes the state as an XML property list whose "name" is the file's name without its extension.
/// Throws `ZVError` if it cannot be written; an old file there is then left as it was.
void writePresetFile(const QString& path, const QVariantMap& state);

struct PresetImport {
    QVariantList presets;
    /// The preset to make current.
    qsizetype current = -1;
    /// Whether the list changed.
    bool added = false;
};

/// Adds the state of a preset file to the end of a unit's presets, as {"name", "value": {"params"}}. If a
/// preset of that name exists, `replace` decides: yes takes it out first, no makes it current instead.
PresetImport importPreset(QVariantList presets, const QVariantMap& file,
                          const std::function<bool(const QString& name)>& replace);

/// The presets of the older edition after the present ones, leaving out those without a name and those
/// whose name is taken.
QVariantList mergeOlderPresets(const QVariantList& present, const QVariantList& older);
