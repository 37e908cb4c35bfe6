#include "framework/tasks/ZVInvocationContainer.h"

#include "platform/system/Log.h"
#include "platform/system/PropertyList.h"

#include <map>

namespace {

constexpr auto targetKey = "target";
constexpr auto selectorKey = "selector";
constexpr auto argumentsKey = "arguments";
constexpr auto nameKey = "name";
constexpr auto invocationKey = "invocation";

auto& handlers()
{
    static std::map<std::pair<QString, QString>, ZVInvocationContainer::Handler> registered;
    return registered;
}

} // namespace

void ZVInvocationContainer::registerHandler(const ActionName& name, Handler handler)
{
    handlers()[{name.target, name.selector}] = std::move(handler);
}

ZVInvocationContainer::ZVInvocationContainer(ActionName name, QVariantList arguments)
    : name_(std::move(name))
    , arguments_(std::move(arguments))
{
}

std::optional<ZVInvocationContainer>
ZVInvocationContainer::containerForDescription(const QVariantMap& description)
{
    ZVInvocationContainer container({description[targetKey].toString(), description[selectorKey].toString()},
                                    description[argumentsKey].toList());
    if (container.handler())
        return container;

    qCInfo(ZVLogger) << "Couldn't parse" << description;
    return {};
}

QVariantMap ZVInvocationContainer::usableDescription() const
{
    return {{targetKey, name_.target}, {selectorKey, name_.selector}, {argumentsKey, arguments_}};
}

const ZVInvocationContainer::Handler* ZVInvocationContainer::handler() const
{
    const auto found = handlers().find({name_.target, name_.selector});
    return found != handlers().end() && found->second.accepts(arguments_) ? &found->second : nullptr;
}

bool ZVInvocationContainer::isEnabled() const
{
    const Handler* found = handler();
    return found && (!found->isEnabled || found->isEnabled());
}

void ZVInvocationContainer::invoke() const
{
    if (const Handler* found = handler())
        found->perform(arguments_);
}

bool ZVInvocationContainer::operator==(const ZVInvocationContainer& other) const
{
    return name_ == other.name_ && equalPropertyLists(arguments_, other.arguments_);
}

QVariant actionEntry(const QString& name, const ZVInvocationContainer& invocation)
{
    return QVariantMap{{nameKey, name}, {invocationKey, invocation.usableDescription()}};
}

std::optional<ZVInvocationContainer> invocationOf(const QVariant& entry)
{
    return ZVInvocationContainer::containerForDescription(entry.toMap().value(invocationKey).toMap());
}

QVariantList performableEntries(const QVariantList& entries)
{
    QVariantList kept;
    for (const QVariant& entry : entries) {
        if (entry.toMap().contains(nameKey) && invocationOf(entry))
            kept << entry;
    }
    return kept;
}
