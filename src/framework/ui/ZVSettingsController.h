#pragma once

#include <QPushButton>
#include <QVariantMap>

#include <optional>

/// Holds settings that can be kept as presets.
class ZVSettable {
public:
    virtual ~ZVSettable() = default;

    /// Empty until the holder has any.
    virtual QVariantMap settings() const = 0;
    virtual void doSetSettings(const QVariantMap& settings) = 0;
    virtual QVariantMap defaultSettings() const = 0;
    /// The key of the presets in the settings store. With "-Current" it is that of the last settings.
    virtual QString settingsName() const = 0;
    /// Presets, each {"name", "value"}, for a holder that has none in the bundle's defaults.
    virtual QVariantList factorySettings() const { return {}; }
};

/// A dialog's presets button: it chooses, saves, edits and reverts presets, and remembers the settings
/// from one run of the dialog to the next. Main thread.
class ZVSettingsController final : public QPushButton {
public:
    static constexpr auto nameKey = "name";
    static constexpr auto valueKey = "value";

    explicit ZVSettingsController(ZVSettable& holder);

    /// Loads the presets, and gives a holder without settings those to start with.
    void readSettings();
    void saveSettings();

    const QVariantList& settings() const { return presets_; }

    /// Hands the preset at an index to the holder, after asking about unsaved changes to the present one.
    void setCurrent(qsizetype index);
    /// The holder's settings were replaced by someone else; these are the ones that it had.
    void settingsReplaced(const QVariantMap& former);
    /// Takes another list, such as one with an imported preset, and saves it.
    void setPresets(QVariantList presets) { replacePresets(std::move(presets)); }

private:
    void setStandardSettings();
    bool offerToSave(const QVariantMap& changed);
    void push(const QVariantMap& value);
    std::optional<qsizetype> presetWith(const QVariantMap& value) const;
    QVariantList factoryPresets() const;

    void replacePresets(QVariantList presets);
    void rebuildMenu();
    void renameButton();

    void addSetting();
    void editSettings();
    void revertToDefaults();

    ZVSettable& holder_;
    QVariantList presets_;
    std::optional<qsizetype> current_;
    bool pushing_ = false;
};
