#pragma once

#include "app/widgets/ZVBasicPrefsPanel.h"
#include "framework/ui/ZVSettingsController.h"

/// The colours of the sound views, for the light and the dark look, with presets.
class ZVColorPrefsPanel final : public ZVBasicPrefsPanel, public ZVSettable {
public:
    /// The scheme's keys in their order; each has a variant for the dark look with `setting::darkSuffix`.
    static const QStringList& colorKeys();

    QString identifier() const override { return "ZVColorPrefsPanel"; }
    QString label() const override { return "Colors"; }
    QString iconName() const override { return "colors"; }
    void willUnselect() override;

    QVariantMap settings() const override;
    void doSetSettings(const QVariantMap& settings) override;
    QVariantMap defaultSettings() const override { return settings(); }
    QString settingsName() const override { return "ZVColorSchemeSettings3"; }
    QVariantList factorySettings() const override;

protected:
    QWidget* makeView() override;

private:
    ZVSettingsController* controller_ = nullptr;
};
