#pragma once

#include "app/audiounits/ZVAUWrapper.h"
#include "framework/ui/ZVEffectController.h"

class QScrollArea;

/// The window in which the person edits one unit: its view, its presets (those of the plug-in and the
/// person's own, kept per unit), preset files, and a preview of the unit on the track's selection. Over
/// a track's window to apply the unit, or on its own for a batch step. Main thread.
class ZVAUController final : public ZVEffectController {
    Q_OBJECT

public:
    static constexpr auto positionKey = "ZVAUControllerPos";

    /// Without a track, as for a batch step, there is no preview.
    ZVAUController(WrapperPtr wrapper, const QString& name);

    const WrapperPtr& auWrapper() const { return auWrapper_; }
    /// The stage through which the preview plays; set before the track.
    void setAuSource(std::shared_ptr<ZVBasicAudioTransformer> source) { auSource_ = std::move(source); }
    /// Whether the unit was given settings; only then are there any to report.
    void setWasSet(bool wasSet) { wasSet_ = wasSet; }

    QVariantMap settings() const override;
    void doSetSettings(const QVariantMap& settings) override;
    QVariantMap defaultSettings() const override { return {}; }
    QVariantList factorySettings() const override;

    /// Asks for preset files and adds each in turn.
    void loadPresets();
    /// Adds the preset of one file, asking first when a preset of that name exists.
    void loadPresetFromFile(const QString& path);
    /// Asks where to save the unit's state as a preset file.
    void exportPresets();
    void exportPresetTo(const QString& path);

private:
    void preparePreview() override;
    void placeView();
    void restorePosition();
    void storePosition() const;
    void showEvent(QShowEvent* event) override;

    WrapperPtr auWrapper_;
    std::shared_ptr<ZVBasicAudioTransformer> auSource_;
    QScrollArea* holder_;
    bool wasSet_ = false;
    bool positioned_ = false;
};
