#pragma once

#include "framework/pipeline/ZVAudioTransformer.h"
#include "framework/ui/SettingsForm.h"
#include "framework/ui/ZVGenericModalController.h"
#include "framework/ui/ZVSettingsController.h"

class ZVSoundPlayer;
class ZVTrack;

/// The base of every effect and settings dialog: presets on top, bound controls, and a preview with
/// bypass. A dialog declares its controls; one that previews also says how:
///
///     EchoDialog::EchoDialog()
///         : ZVEffectController("Echo", "ZVEchoSettings", {{"delay", 100}})
///     {
///         form().addNumber("delay", "Delay", {.minimum = 1, .maximum = 1000, .unit = "ms"});
///     }
///
///     void EchoDialog::preparePreview() { setPlayerWithTransformer(echo_); }
///     void EchoDialog::updateSettings() { echo_->setSettings(settings()); }
class ZVEffectController : public ZVGenericModalController, public ZVSettable {
public:
    /// Without a settings name there are no presets, and nothing is remembered.
    ZVEffectController(const QString& title, QString settingsName, QVariantMap defaultSettings = {});
    ~ZVEffectController() override;

    SettingsForm& form() const { return *form_; }
    /// The settings, one by one, for controls that the form does not offer.
    BoundValues& values() const { return *values_; }

    /// Unless they are set before the dialog runs, it starts with those that it last closed with.
    QVariantMap settings() const override { return values_->dictionary(); }
    void doSetSettings(const QVariantMap& settings) override;
    QVariantMap defaultSettings() const override { return defaultSettings_; }
    QString settingsName() const override { return settingsName_; }

    /// The track to work on and preview. Without one there is no preview.
    void setTrack(std::shared_ptr<ZVTrack> track);
    const std::shared_ptr<ZVTrack>& track() const { return track_; }

    /// None without a preview.
    ZVSoundPlayer* player() const { return player_.get(); }
    /// Starts or stops the preview.
    void play();

    void ok() override;

protected:
    /// None without a settings name.
    ZVSettingsController* presets() const { return presets_; }

    /// Called when the dialog gets a track, to set up the player with one of the two below.
    virtual void preparePreview() {}
    void setPlayerWithSource(SourcePtr source);
    /// Feeds the transformer with what the effect would be applied to.
    void setPlayerWithTransformer(const std::shared_ptr<ZVBasicAudioTransformer>& transformer);

    /// Called when the dialog starts and after each change of the settings, but not for its own changes.
    virtual void updateSettings() {}

private:
    void addPresets();
    void addPreviewControls();
    void setPlayer(std::unique_ptr<ZVSoundPlayer> player);
    void showPlayerState();
    void begin();
    void finish();
    void settingsChanged();

    QString settingsName_;
    QVariantMap defaultSettings_;
    DictionaryValues* values_;
    SettingsForm* form_;
    ZVSettingsController* presets_ = nullptr;
    QPushButton* playButton_;
    QCheckBox* bypassBox_;

    std::shared_ptr<ZVTrack> track_;
    std::unique_ptr<ZVSoundPlayer> player_;
    bool updating_ = false;
};
