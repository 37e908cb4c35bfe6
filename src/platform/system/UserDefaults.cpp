#include "platform/system/UserDefaults.h"

#include "platform/system/Bundle.h"
#include "platform/system/Log.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Threads.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <condition_variable>

using namespace std::chrono_literals;

namespace {

/// Long enough to gather the changes of a dragged slider into one write.
constexpr auto writeDelay = 500ms;

/// A damaged file is set aside, so that the next write does not destroy what may be saved from it.
QVariantMap readStoredValues(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (const auto list = parsePropertyList(file.readAll()))
        return list->toMap();

    qCWarning(ZVLogger) << "The settings file is damaged:" << path;
    QFile::remove(path + ".damaged");
    file.rename(path + ".damaged");
    return {};
}

void assign(QVariantMap& values, const QString& key, const QVariant& value)
{
    if (value.isValid())
        values.insert(key, value);
    else
        values.remove(key);
}

/// Changes only the given keys, so that two running copies do not undo each other's settings.
bool writeChanges(const QString& path, const QVariantMap& changes)
{
    QDir().mkpath(QFileInfo(path).path());
    QLockFile lock(path + ".lock");
    lock.tryLock(2s);

    QVariantMap values = readStoredValues(path);
    for (const auto& [key, value] : changes.asKeyValueRange())
        assign(values, key, value);

    QSaveFile file(path);
    const QByteArray text = serializePropertyList(values);
    if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
        return true;
    qCWarning(ZVLogger) << "The settings could not be written:" << file.errorString();
    return false;
}

} // namespace

struct UserDefaults::State {
    QString path;

    std::mutex mutex;
    QVariantMap registered;
    QVariantMap stored;
    /// An invalid value stands for a removal.
    QVariantMap unwritten;

    std::mutex writing;
    bool writeWanted = false;
    std::condition_variable_any wakeWriter;
    std::jthread writer;

    QVariant value(const QString& key) const
    {
        const auto found = stored.constFind(key);
        return found != stored.cend() ? *found : registered.value(key);
    }

    /// False when the store is closing.
    bool waitForChanges(const std::stop_token& stop)
    {
        std::unique_lock lock(mutex);
        wakeWriter.wait(lock, stop, [this] { return writeWanted; });
        wakeWriter.wait_for(lock, stop, writeDelay, [] { return false; });
        writeWanted = false;
        return !stop.stop_requested();
    }
};

UserDefaults& UserDefaults::standard()
{
    // Never destroyed: threads may still read settings while the process exits.
    static auto* instance = [] {
        auto* store = new UserDefaults(ownDomain);
        if (const auto* application = QCoreApplication::instance())
            store->moveToThread(application->thread());
        std::atexit([] { standard().synchronize(); });
        return store;
    }();
    return *instance;
}

UserDefaults::UserDefaults(const QString& domain)
    : state_(std::make_unique<State>())
{
    state_->path = folderOfType(StandardFolder::settings, false) + '/' + domain + ".plist";
    state_->stored = readStoredValues(state_->path);
    state_->writer = std::jthread([this](const std::stop_token& stop) {
        while (state_->waitForChanges(stop))
            synchronize();
    });
}

UserDefaults::~UserDefaults()
{
    state_->writer = {};
    synchronize();
}

void UserDefaults::registerDefaults(const QVariantMap& values)
{
    QStringList changedKeys;
    {
        const std::scoped_lock lock(state_->mutex);
        for (const auto& [key, value] : values.asKeyValueRange()) {
            if (!state_->stored.contains(key) && !equalPropertyLists(state_->value(key), value))
                changedKeys.append(key);
            state_->registered.insert(key, value);
        }
    }
    for (const QString& key : changedKeys)
        emit changed(key);
}

void UserDefaults::registerBundleDefaults()
{
    for (const QString name : {"UserDefaults", "LocalizedUserDefaults"}) {
        if (const auto list = readPropertyList(resourcePath("defaults/" + name + ".plist")))
            registerDefaults(list->toMap());
        else
            qCWarning(ZVLogger) << "The default settings could not be read:" << name;
    }
}

QVariant UserDefaults::value(const QString& key) const
{
    const std::scoped_lock lock(state_->mutex);
    return state_->value(key);
}

QVariant UserDefaults::registeredValue(const QString& key) const
{
    const std::scoped_lock lock(state_->mutex);
    return state_->registered.value(key);
}

bool UserDefaults::isStored(const QString& key) const
{
    const std::scoped_lock lock(state_->mutex);
    return state_->stored.contains(key);
}

bool UserDefaults::boolForKey(const QString& key, bool fallback) const
{
    const QVariant found = value(key);
    return found.isValid() ? found.toBool() : fallback;
}

int UserDefaults::intForKey(const QString& key, int fallback) const
{
    using Limits = std::numeric_limits<int>;
    const double number = floatForKey(key, fallback);
    return qIsNaN(number) ? fallback : int(std::clamp<double>(number, Limits::min(), Limits::max()));
}

double UserDefaults::floatForKey(const QString& key, double fallback) const
{
    const QVariant found = value(key);
    return found.isValid() ? found.toDouble() : fallback;
}

QString UserDefaults::stringForKey(const QString& key, const QString& fallback) const
{
    const QVariant found = value(key);
    return found.isValid() ? found.toString() : fallback;
}

std::optional<QColor> UserDefaults::colorForKey(const QString& key) const
{
    for (const QVariantMap& parts : {value(key).toMap(), registeredValue(key).toMap()}) {
        const auto part = [&](const char* name) { return qBound(0.f, parts.value(name, 1).toFloat(), 1.f); };
        if (parts.contains("r") && parts.contains("g") && parts.contains("b"))
            return QColor::fromRgbF(part("r"), part("g"), part("b"), part("a"));
    }
    return std::nullopt;
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    std::unique_lock lock(state_->mutex);
    if (equalPropertyLists(state_->stored.value(key), value))
        return;

    const QVariant before = state_->value(key);
    assign(state_->stored, key, value);
    state_->unwritten.insert(key, value);
    state_->writeWanted = true;
    state_->wakeWriter.notify_one();

    const bool differs = !equalPropertyLists(before, state_->value(key));
    lock.unlock();
    if (differs)
        emit changed(key);
}

void UserDefaults::setColor(const QString& key, const QColor& color)
{
    setValue(
        key,
        QVariantMap{{"r", color.redF()}, {"g", color.greenF()}, {"b", color.blueF()}, {"a", color.alphaF()}});
}

void UserDefaults::remove(const QString& key)
{
    setValue(key, {});
}

void UserDefaults::removeAll()
{
    std::unique_lock lock(state_->mutex);
    const QStringList keys = state_->stored.keys();
    lock.unlock();
    for (const QString& key : keys)
        remove(key);
}

bool UserDefaults::synchronize()
{
    const std::scoped_lock oneWriter(state_->writing);
    std::unique_lock lock(state_->mutex);
    QVariantMap changes = std::exchange(state_->unwritten, {});
    lock.unlock();
    if (changes.isEmpty() || writeChanges(state_->path, changes))
        return true;

    lock.lock();
    changes.insert(state_->unwritten);
    state_->unwritten = changes;
    return false;
}

void UserDefaults::observe(const QStringList& keys, QObject* context, std::function<void()> onChange)
{
    connect(this, &UserDefaults::changed, context,
            [keys, onChange = std::move(onChange)](const QString& key) {
                if (keys.contains(key))
                    guarded(onChange);
            });
}
