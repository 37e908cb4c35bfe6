#include "platform/units/UnitCatalog.h"

#include "platform/system/Threads.h"
#include "platform/units/Lv2Plugins.h"
#include "platform/units/TimePitchUnit.h"
#include "platform/units/UnitError.h"
#include "platform/units/VarispeedUnit.h"

#include <QObject>

#include <future>

namespace {

std::vector<UnitDescription> scan()
{
    // The varispeed changes the length, so it is no effect to list: it is made only where it is meant.
    std::vector<UnitDescription> found{TimePitchUnit::describe()};
    for (UnitDescription& plugin : Lv2Plugins::instance().effects())
        found.push_back(std::move(plugin));
    return found;
}

std::shared_future<std::vector<UnitDescription>>& theScan()
{
    static std::once_flag begun;
    static std::shared_future<std::vector<UnitDescription>> result;
    std::call_once(begun, [] {
        std::packaged_task<std::vector<UnitDescription>()> task(scan);
        result = task.get_future().share();
        async([task = std::make_shared<decltype(task)>(std::move(task))] { (*task)(); });
    });
    return result;
}

} // namespace

void UnitCatalog::scanInBackground()
{
    theScan();
}

bool UnitCatalog::scanned()
{
    return theScan().wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

const std::vector<UnitDescription>& UnitCatalog::effects()
{
    return theScan().get();
}

std::optional<UnitDescription> UnitCatalog::find(const QString& uri)
{
    for (const UnitDescription& effect : effects())
        if (effect.uri == uri)
            return effect;
    return std::nullopt;
}

QStringList UnitCatalog::folders()
{
    return Lv2Plugins::folders();
}

std::unique_ptr<Unit> UnitCatalog::create(const UnitDescription& description)
{
    switch (description.kind) {
    case UnitDescription::Kind::TimePitch: return std::make_unique<TimePitchUnit>();
    case UnitDescription::Kind::Varispeed: return std::make_unique<VarispeedUnit>();
    case UnitDescription::Kind::Lv2: return Lv2Plugins::instance().create(description);
    }
    throw UnitError(QObject::tr("“%1” is no known kind of effect.").arg(description.name).toStdString());
}
