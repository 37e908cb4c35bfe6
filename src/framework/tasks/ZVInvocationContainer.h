#pragma once

#include <QVariant>

#include <functional>
#include <optional>

/// The two texts by which an action is known in the settings and on the clipboard.
struct ActionName {
    /// "class:" or "object:" followed by a class name.
    QString target;
    /// Such as "echoWithSettings:".
    QString selector;

    bool operator==(const ActionName&) const = default;
};

/// One call of a repeatable action, as a value. `RepeatableAction` makes and serves them. Main thread.
class ZVInvocationContainer {
public:
    /// The arguments are in their stored form, each a map of "type" and "value".
    struct Handler {
        std::function<bool(const QVariantList& arguments)> accepts;
        std::function<void(const QVariantList& arguments)> perform;
        std::function<bool()> isEnabled;
    };

    static void registerHandler(const ActionName& name, Handler handler);

    ZVInvocationContainer(ActionName name, QVariantList arguments);

    /// Descriptions come from outside, so only a registered action with fitting arguments is rebuilt.
    static std::optional<ZVInvocationContainer> containerForDescription(const QVariantMap& description);
    QVariantMap usableDescription() const;

    bool isEnabled() const;
    void invoke() const;

    bool operator==(const ZVInvocationContainer& other) const;

private:
    /// Null unless there is one that accepts the arguments.
    const Handler* handler() const;

    ActionName name_;
    QVariantList arguments_;
};

// An action entry is a map of a "name" and the description of an "invocation".

QVariant actionEntry(const QString& name, const ZVInvocationContainer& invocation);
std::optional<ZVInvocationContainer> invocationOf(const QVariant& entry);
/// Leaves out the entries that cannot be rebuilt.
QVariantList performableEntries(const QVariantList& entries);
