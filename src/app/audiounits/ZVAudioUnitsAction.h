#pragma once

#include "app/audiounits/ZVAudioUnitsHolder.h"
#include "framework/ui/ZVStandardBatchAction.h"

#include <QPointer>

class ZVAUController;

/// A batch step that applies one installed unit, with stored settings, to every track. Its settings are
/// {"effect": the unit's name, "manufacturer", "data": the unit's settings, once they were edited}.
class ZVAudioUnitsAction final : public ZVStandardBatchAction {
public:
    static constexpr auto effectKey = "effect";
    static constexpr auto manufacturerKey = "manufacturer";
    static constexpr auto dataKey = "data";

    static QString actionName();
    ZVAudioUnitsAction();
    ~ZVAudioUnitsAction() override;

    QString nameWithSettings(const QVariantMap& settings) const override;
    /// One for each unit; by maker, then name.
    std::vector<Choice> subActions() const override;
    /// Takes {"effect", "manufacturer"} of the chosen unit.
    void initWithObject(const QVariant& object, int tag) override;
    float approximateDuration() const override { return 2; }

    /// The unit that the settings name, if it is installed.
    HolderPtr currentHolder() const;

    /// Opens the unit's window on its own, or brings it to the front.
    void doSettings(QWidget* parent) override;
    /// Takes the settings of the open window, if there is one.
    void retrieveSettings();

    /// Goes on with the next track when one fails, keeping the last failure. None once cancelled.
    Tracks performWithTracks(const Tracks& tracks, Metadata& metadata, ZVProcessing& task) override;
    /// The last failure of a run, which it then forgets; empty when there was none.
    QString lastError();

    QVariantMap encodeWithCoder() const override;

private:
    std::unique_ptr<ZVEffectController> makeController() const override;

    QPointer<ZVAUController> window_;
    Shared<QString> lastError_;
};
