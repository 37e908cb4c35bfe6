#pragma once

#include "app/audiounits/ZVAURackArrayController.h"
#include "app/audiounits/ZVAUWrapper.h"
#include "framework/ui/ZVEffectController.h"

class ZVAUListViewController;
class QToolButton;

/// The rack: an ordered chain of units for the front track, each edited in its own view, reordered by
/// dragging, heard together on the selection, and applied together. Its settings are the units with
/// their settings, in order. Main thread.
class ZVAURackController final : public ZVEffectController {
    Q_OBJECT

public:
    static constexpr auto rackSettingsName = "ZVAURackController3";

    /// Hands over the entries that could be made, in saved order, and the names of the units that failed.
    using Restored = std::function<void(std::vector<RackEntry> entries, QStringList failed)>;

    ZVAURackController();
    ~ZVAURackController() override;

    ZVAURackArrayController& effectsController() const { return *rack_; }

    /// Adds a unit at the end of the chain, with its own defaults.
    void addAudioUnit(const HolderPtr& holder);
    void clear();

    /// None while the rack is empty, so that the rack in use last time comes back.
    QVariantMap settings() const override;
    void doSetSettings(const QVariantMap& settings) override;
    QVariantMap defaultSettings() const override
    {
        return {{ZVAURackArrayController::effectsKey, QVariantList()}};
    }

    /// Makes units ready to run for a saved rack, without a window. The completion runs on the main thread
    /// once every unit has answered.
    static void instantiateList(const QVariantList& saved, const DKStreamDescription& format,
                                Restored restored);

    /// Tells the person which units could not be used, with advice for a sound of that many channels.
    static void failedList(const QStringList& names, int channels, QWidget* window);

    /// The format in which the rack works: the track's rate and its selected channels.
    static DKStreamDescription formatFor(const ZVTrack* track);

private:
    void preparePreview() override;
    void rebuildPreview();
    void appendEntry(const WrapperPtr& wrapper, const QString& identifier);
    void showSelected();
    void updateButtons();

    ZVAURackArrayController* rack_;
    ZVAUListViewController* listView_;
    QToolButton* plusButton_;
    QToolButton* minusButton_;
    QToolButton* upButton_;
    QToolButton* downButton_;
    int globalCounter_ = 0;
    /// Restorations that are still under way; a later one makes them void.
    int restoring_ = 0;
};
