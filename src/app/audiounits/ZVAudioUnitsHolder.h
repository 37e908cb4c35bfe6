#pragma once

#include "framework/core/ZVError.h"
#include "platform/units/UnitDescription.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class ZVAUWrapper;
class ZVAudioUnitsHolder;

using HolderPtr = std::shared_ptr<const ZVAudioUnitsHolder>;
using WrapperPtr = std::shared_ptr<ZVAUWrapper>;

/// The entry of one installed effect, through which everything else reaches it; or, for a fake holder,
/// the name of one that a document or a preset names but that is not installed. A value once made; any
/// thread.
class ZVAudioUnitsHolder : public std::enable_shared_from_this<ZVAudioUnitsHolder> {
public:
    /// Hands over a new wrapper, or the reason there is none (then the wrapper is null).
    using Completion = std::function<void(WrapperPtr, std::optional<ZVError>)>;

    explicit ZVAudioUnitsHolder(UnitDescription description);

    static HolderPtr holderFor(const UnitDescription& description);
    static HolderPtr fakeHolderForName(const QString& name);

    /// Builds the registry when it is not built yet; waits for the scan that `loadInBackground` began.
    static void loadHolders();
    /// Starts the scan on a worker, so that the first window never waits for it. Any thread.
    static void loadInBackground();
    static bool loaded();

    /// Manufacturer to that maker's holders, in the order found.
    static const std::map<QString, std::vector<HolderPtr>>& allHolders();
    /// Every holder, all makers together.
    static std::vector<HolderPtr> holdersList();
    /// The built-in effect with that URI, such as `UnitCatalog::timePitchUri`.
    static HolderPtr holderForEffect(const QString& uri);
    /// Only an exact `identifier`: a name, "-ZV-" and a manufacturer.
    static HolderPtr holderForIdentifier(const QString& identifier);
    /// The unit with both, else the first with that name, else null.
    static HolderPtr holderForName(const QString& name, const QString& manufacturer);

    /// One item for each holder that calls the action with it: flat for a single maker, else a submenu for
    /// each. Sorted by maker, then name.
    static void addHoldersToMenu(QMenu* menu, const std::function<void(const HolderPtr&)>& action);
    static void addHolders(std::vector<HolderPtr> holders, QMenu* menu,
                           const std::function<void(const HolderPtr&)>& action);

    const QString& name() const { return name_; }
    const QString& manufacturer() const { return manufacturer_; }
    /// Not set for a fake holder.
    const std::optional<UnitDescription>& component() const { return component_; }
    bool isFake() const { return !component_; }

    /// Name, "-ZV-" and manufacturer: how documents, racks, presets and recorded actions name a unit.
    QString identifier() const;
    /// Manufacturer, "-" and name: the order of lists.
    QString alternateIdentifier() const;
    QString description() const;
    QString displayName() const { return name_; }
    /// The settings key of the unit's saved presets; version 2 gives the older key.
    QString prefsIdentifierForVersion(int version) const;
    QString prefsIdentifier() const { return prefsIdentifierForVersion(3); }

    /// By manufacturer, then name.
    bool operator<(const ZVAudioUnitsHolder& other) const
    {
        return alternateIdentifier() < other.alternateIdentifier();
    }

    /// Makes an instance on a worker and calls the completion there.
    void instantiate(Completion completion) const;
    /// The same, with the completion on the main thread.
    void instantiateMain(Completion completion) const;
    /// Makes one at once on this thread; throws `ZVError`.
    WrapperPtr instantiateNow() const;

protected:
    explicit ZVAudioUnitsHolder(QString name);

private:
    std::optional<UnitDescription> component_;
    QString name_;
    QString manufacturer_;
};

/// The entry of a unit that is named but not installed: only its name, an empty manufacturer, and no
/// component, so that nothing can be made from it. Never in the registry.
class ZVFakeAUHolder final : public ZVAudioUnitsHolder {
public:
    static HolderPtr fakeHolderForName(const QString& name);

private:
    using ZVAudioUnitsHolder::ZVAudioUnitsHolder;
};
