#include "framework/tasks/ZVBatchAction.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

namespace {

constexpr auto nameKey = "ZVName";

} // namespace

ZVBatchAction::ZVBatchAction(QString name)
    : name_(std::move(name))
{
}

void ZVBatchAction::setName(const QString& name)
{
    name_ = name;
    emit nameChanged();
}

QVariantMap ZVBatchAction::encodeWithCoder() const
{
    return {{nameKey, name()}};
}

void ZVBatchAction::initWithCoder(const QVariantMap& archive)
{
    const QVariant name = archive.value(nameKey, name_);
    if (name.typeId() != QMetaType::QString)
        throw ZVError(localized("The action is damaged."));
    setName(name.toString());
}

ZVBatchActionManager& ZVBatchActionManager::sharedInstance()
{
    static ZVBatchActionManager manager;
    return manager;
}

std::vector<ZVBatchActionManager::Kind> ZVBatchActionManager::actions() const
{
    std::vector<Kind> sorted = actions_;
    std::ranges::stable_sort(sorted, {}, &Kind::name);
    return sorted;
}

QStringList ZVBatchActionManager::actionNames() const
{
    QStringList names;
    for (const Kind& kind : actions())
        names << kind.name;
    return names;
}
