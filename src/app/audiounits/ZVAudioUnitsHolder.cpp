#include "app/audiounits/ZVAudioUnitsHolder.h"

#include "app/audiounits/ZVAUWrapper.h"
#include "framework/core/Strings.h"
#include "platform/system/Threads.h"
#include "platform/units/UnitCatalog.h"
#include "platform/units/UnitError.h"

#include <QMenu>

#include <algorithm>

namespace {

constexpr auto separator = "-ZV-";

std::map<QString, std::vector<HolderPtr>> buildRegistry()
{
    std::map<QString, std::vector<HolderPtr>> registry;
    for (const UnitDescription& effect : UnitCatalog::effects())
        registry[effect.manufacturer].push_back(ZVAudioUnitsHolder::holderFor(effect));
    return registry;
}

const std::map<QString, std::vector<HolderPtr>>& registry()
{
    static const auto built = buildRegistry();
    return built;
}

std::vector<HolderPtr> sorted(std::vector<HolderPtr> holders)
{
    std::ranges::sort(holders, [](const HolderPtr& left, const HolderPtr& right) { return *left < *right; });
    return holders;
}

} // namespace

ZVAudioUnitsHolder::ZVAudioUnitsHolder(UnitDescription description)
    : component_(description)
    , name_(description.name)
    , manufacturer_(description.manufacturer)
{
}

ZVAudioUnitsHolder::ZVAudioUnitsHolder(QString name)
    : name_(std::move(name))
{
}

HolderPtr ZVAudioUnitsHolder::holderFor(const UnitDescription& description)
{
    return std::make_shared<const ZVAudioUnitsHolder>(description);
}

HolderPtr ZVAudioUnitsHolder::fakeHolderForName(const QString& name)
{
    return ZVFakeAUHolder::fakeHolderForName(name);
}

HolderPtr ZVFakeAUHolder::fakeHolderForName(const QString& name)
{
    return std::shared_ptr<const ZVAudioUnitsHolder>(new ZVFakeAUHolder(name));
}

void ZVAudioUnitsHolder::loadHolders()
{
    registry();
}

void ZVAudioUnitsHolder::loadInBackground()
{
    UnitCatalog::scanInBackground();
}

bool ZVAudioUnitsHolder::loaded()
{
    return UnitCatalog::scanned();
}

const std::map<QString, std::vector<HolderPtr>>& ZVAudioUnitsHolder::allHolders()
{
    return registry();
}

std::vector<HolderPtr> ZVAudioUnitsHolder::holdersList()
{
    std::vector<HolderPtr> all;
    for (const auto& [manufacturer, holders] : registry())
        all.insert(all.end(), holders.begin(), holders.end());
    return all;
}

HolderPtr ZVAudioUnitsHolder::holderForEffect(const QString& uri)
{
    for (const HolderPtr& holder : holdersList())
        if (holder->component()->uri == uri)
            return holder;
    return nullptr;
}

HolderPtr ZVAudioUnitsHolder::holderForIdentifier(const QString& identifier)
{
    const QStringList pieces = identifier.split(separator);
    if (pieces.size() != 2)
        return nullptr;
    const auto maker = registry().find(pieces[1]);
    if (maker == registry().end())
        return nullptr;
    for (const HolderPtr& holder : maker->second)
        if (holder->identifier() == identifier)
            return holder;
    return nullptr;
}

HolderPtr ZVAudioUnitsHolder::holderForName(const QString& name, const QString& manufacturer)
{
    const std::vector<HolderPtr> all = holdersList();
    for (const HolderPtr& holder : all)
        if (holder->name() == name && holder->manufacturer() == manufacturer)
            return holder;
    for (const HolderPtr& holder : all)
        if (holder->name() == name)
            return holder;
    return nullptr;
}

void ZVAudioUnitsHolder::addHoldersToMenu(QMenu* menu, const std::function<void(const HolderPtr&)>& action)
{
    const auto& makers = registry();
    if (makers.size() < 2) {
        if (!makers.empty())
            addHolders(makers.begin()->second, menu, action);
        return;
    }
    // The map keeps its makers in the order of a plain comparison of their names.
    for (const auto& [manufacturer, holders] : makers)
        addHolders(holders, menu->addMenu(manufacturer), action);
}

void ZVAudioUnitsHolder::addHolders(std::vector<HolderPtr> holders, QMenu* menu,
                                    const std::function<void(const HolderPtr&)>& action)
{
    for (const HolderPtr& holder : sorted(std::move(holders))) {
        if (holder->name().isEmpty())
            continue;
        QObject::connect(menu->addAction(holder->name()), &QAction::triggered, menu,
                         [holder, action] { action(holder); });
    }
}

QString ZVAudioUnitsHolder::identifier() const
{
    return name_ + separator + manufacturer_;
}

QString ZVAudioUnitsHolder::alternateIdentifier() const
{
    return manufacturer_ + "-" + name_;
}

QString ZVAudioUnitsHolder::description() const
{
    return QStringLiteral("AudioUnit %1:%2").arg(name_, manufacturer_);
}

QString ZVAudioUnitsHolder::prefsIdentifierForVersion(int version) const
{
    if (version == 2)
        return QStringLiteral("ZVAudioUnitsSettings-%1-%2").arg(name_, manufacturer_);
    return QStringLiteral("ZVAUSettings-%1:%2:v3").arg(manufacturer_, name_);
}

WrapperPtr ZVAudioUnitsHolder::instantiateNow() const
{
    if (!component_)
        throw ZVError(localized("The Audio Unit %@ could not be loaded.", name_));
    try {
        return ZVAUv3Wrapper::wrapperForAU(UnitCatalog::create(*component_), shared_from_this());
    } catch (const UnitError& error) {
        throw ZVError(QString::fromUtf8(error.what()));
    }
}

void ZVAudioUnitsHolder::instantiate(Completion completion) const
{
    async([holder = shared_from_this(), completion = std::move(completion)] {
        try {
            completion(holder->instantiateNow(), std::nullopt);
        } catch (const ZVError& error) {
            completion(nullptr, error);
        }
    });
}

void ZVAudioUnitsHolder::instantiateMain(Completion completion) const
{
    async([holder = shared_from_this(), completion = std::move(completion)] {
        std::shared_ptr<ZVAUWrapper> wrapper;
        std::optional<ZVError> failure;
        try {
            wrapper = holder->instantiateNow();
        } catch (const ZVError& error) {
            failure = error;
        }
        inMainAsync([wrapper, failure, completion] { completion(wrapper, failure); });
    });
}
