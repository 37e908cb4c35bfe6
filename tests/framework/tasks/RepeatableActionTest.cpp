#include "framework/tasks/RepeatableAction.h"
#include "platform/system/PropertyList.h"
#include "support/Testing.h"

namespace {

constexpr RepeatableAction<QVariantMap, double, bool, std::nullptr_t> mix{"class:ZVMix",
                                                                          "mix:gain:loop:track:"};

QVariant argument(const QString& type, const QVariant& value)
{
    return QVariantMap{{"type", type}, {"value", value}};
}

const QVariantMap settings{{"delay", 100}};
const QVariantList arguments{argument("object", settings),
                             argument("data", QByteArray::fromHex("000000000000f83f")),
                             argument("data", QByteArray("\x01")), QVariantMap{{"type", "null"}}};
const QVariantMap description{
    {"target", "class:ZVMix"}, {"selector", "mix:gain:loop:track:"}, {"arguments", arguments}};

} // namespace

TEST(RepeatableAction, IsStoredAsAPropertyListAndPerformedFromIt)
{
    QVariantList received;
    mix.handle([&](const QVariantMap& map, double gain, bool loop, std::nullptr_t) {
        received = {map, gain, loop};
    });
    const auto recorded = mix.with(settings, 1.5, true, nullptr);
    EXPECT_TRUE(equalPropertyLists(recorded.usableDescription(), description));

    const auto stored = parsePropertyList(serializePropertyList(recorded.usableDescription()));
    const auto rebuilt = ZVInvocationContainer::containerForDescription(stored.value().toMap());
    ASSERT_TRUE(rebuilt == recorded);
    EXPECT_FALSE(rebuilt == mix.with(settings, 1.5, false, nullptr));

    rebuilt->invoke();
    EXPECT_TRUE(equalPropertyLists(received, QVariantList{settings, 1.5, true}));
}

TEST(RepeatableAction, OnlyWhatWasRegisteredAndFitsIsRebuilt)
{
    mix.handle([](auto...) {});
    const auto with = [](int index, const QVariant& replacement) {
        QVariantList changed = arguments;
        changed[index] = replacement;
        return changed;
    };
    const std::pair<QString, QVariant> damages[] = {
        {"target", "class:Gone"},
        {"target", "object:ZVMix"},
        {"selector", "terminate:"},
        {"arguments", arguments.first(3)},
        {"arguments", arguments + arguments},
        {"arguments", with(0, argument("object", "text"))},
        {"arguments", with(0, argument("pointer", settings))},
        {"arguments", with(1, argument("data", QByteArray(4, 0)))},
        {"arguments", with(1, argument("data", QByteArray(8, '\xff')))},
        {"arguments", with(3, arguments[0])},
    };
    for (const auto& damage : damages) {
        QVariantMap damaged = description;
        damaged[damage.first] = damage.second;
        EXPECT_FALSE(ZVInvocationContainer::containerForDescription(damaged)) << &damage - damages;
    }
}
