#pragma once

#include "framework/ui/SettingsForm.h"
#include "framework/ui/ZVGenericModalController.h"

/// The window for a format's encoder settings. A control bound to "bitrate" edits the entry
/// `meta::bitrate`, so a format only declares its controls.
class ZVFormatController : public ZVGenericModalController {
public:
    explicit ZVFormatController(const QString& title);

    SettingsForm& form() const { return *form_; }
    /// The settings under the controls' keys.
    BoundValues& values() { return values_; }

    /// What the controls changed stays in `prefs` even after Cancel: pass a copy to be able to go back.
    Response runModalForPrefs(QVariantMap& prefs);

private:
    class PrefixedValues final : public DictionaryValues {
        QVariant value(const QString& key) const override;
        void setValue(const QString& key, const QVariant& value) override;
    };

    PrefixedValues values_;
    // After the values, so that the controls go first.
    std::unique_ptr<SettingsForm> form_;
};
