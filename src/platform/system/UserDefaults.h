#pragma once

#include <QColor>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

/// The settings store: property-list values that the person stored, over the registered defaults.
/// Any thread may read and write. Changes reach the disk shortly afterwards, atomically.
class UserDefaults final : public QObject {
    Q_OBJECT

public:
    static constexpr auto ownDomain = "com.Brindlecor.Korvane";

    static UserDefaults& standard();

    explicit UserDefaults(const QString& domain);
    ~UserDefaults() override;

    void registerDefaults(const QVariantMap& values);
    /// Registers the bundle's lists "UserDefaults" and "LocalizedUserDefaults".
    void registerBundleDefaults();

    /// The stored value, else the registered one, else an invalid variant.
    QVariant value(const QString& key) const;
    QVariant registeredValue(const QString& key) const;
    bool isStored(const QString& key) const;

    bool boolForKey(const QString& key, bool fallback = false) const;
    int intForKey(const QString& key, int fallback = 0) const;
    double floatForKey(const QString& key, double fallback = 0) const;
    QString stringForKey(const QString& key, const QString& fallback = {}) const;
    /// Colours are stored as {r, g, b, a}, each from 0 to 1.
    std::optional<QColor> colorForKey(const QString& key) const;

    /// An invalid variant removes the stored value.
    void setValue(const QString& key, const QVariant& value);
    void setColor(const QString& key, const QColor& color);
    void remove(const QString& key);
    void removeAll();

    /// Writes pending changes now; false if that failed.
    bool synchronize();

    /// Calls `onChange` on the thread of `context` whenever one of the keys changes its value.
    void observe(const QStringList& keys, QObject* context, std::function<void()> onChange);

signals:
    void changed(const QString& key);

private:
    struct State;
    std::unique_ptr<State> state_;
};

inline UserDefaults& defaults()
{
    return UserDefaults::standard();
}
