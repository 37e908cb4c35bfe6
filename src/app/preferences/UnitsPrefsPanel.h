#pragma once

#include "app/widgets/ZVBasicPrefsPanel.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/ZVSettingsController.h"

class ZVTapController;

/// How lengths and positions are written everywhere, kept as presets, and the default tempo.
class ZVUnitsPrefsPanel final : public ZVBasicPrefsPanel, public ZVSettable {
public:
    static constexpr auto formatKey = "format";
    static constexpr auto unitKey = "unit";

    ZVUnitsPrefsPanel();
    ~ZVUnitsPrefsPanel() override;

    QString identifier() const override { return "ZVUnitsPrefsPanel"; }
    QString label() const override { return "Units"; }
    QString iconName() const override { return "units"; }
    void willUnselect() override;

    QVariantMap settings() const override { return settings_.dictionary(); }
    /// Publishes the new settings at once.
    void doSetSettings(const QVariantMap& settings) override;
    QVariantMap defaultSettings() const override;
    QString settingsName() const override { return "ZVSoundTimeFormat"; }
    QVariantList factorySettings() const override;

    ZVTapController& tapController() const { return *tap_; }
    /// What a template makes of a length, or why it cannot.
    static QString example(const QString& pattern, int unit, double seconds, double rate, double bpm);

protected:
    QWidget* makeView() override;

private:
    void updateSettings();

    DictionaryValues settings_;
    ZVSettingsController* controller_ = nullptr;
    ZVTapController* tap_;
    bool publishing_ = false;
};
