#pragma once

#include "app/recording/InputDescription.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>

class QWidget;
class ZVRecorderSource;

/// Makes the recorder source of an input, tells whether the input may be chosen, and may offer a
/// control for the input's settings. Lives as long as the descriptions that hold it. Main thread.
class ZVSoundSourceFactory {
public:
    /// The settings of an input are stored under this followed by its `id`, else its `url`.
    static constexpr auto settingsKeyPrefix = "ZVDeviceDefaults:";
    static QString settingsKey(const InputDescription& description);

    virtual ~ZVSoundSourceFactory() = default;

    virtual bool canUseInstance(const InputDescription&) const { return true; }
    virtual bool canPlayThrough() const { return true; }
    /// A control beside the input list that opens its settings, owned by the factory; none by default.
    virtual QWidget* settingsView() { return nullptr; }

    /// A new source for the input, set up with the settings; none when the input cannot be had.
    virtual std::unique_ptr<ZVRecorderSource> sourceForDescription(const InputDescription& description,
                                                                   const QVariantMap& settings) = 0;
    /// The same, with the settings stored for the input.
    std::unique_ptr<ZVRecorderSource> sourceForDescription(const InputDescription& description);

    const QVariantMap& settings() const { return settings_; }
    void setSettings(QVariantMap settings) { settings_ = std::move(settings); }
    /// The source that the factory's settings apply to at once, while it lives.
    ZVRecorderSource* currentSource() const;
    void setCurrentSource(ZVRecorderSource* source);

private:
    QVariantMap settings_;
    QPointer<QObject> currentSource_;
};

/// Makes sources of one class, given the description; settings are not used.
class ZVSimpleSoundSourceFactory final : public ZVSoundSourceFactory {
public:
    using Maker = std::function<std::unique_ptr<ZVRecorderSource>()>;

    template <typename Source>
    static std::shared_ptr<ZVSimpleSoundSourceFactory> factoryForClass()
    {
        return std::make_shared<ZVSimpleSoundSourceFactory>([] { return std::make_unique<Source>(); });
    }

    explicit ZVSimpleSoundSourceFactory(Maker maker)
        : maker_(std::move(maker))
    {
    }

    using ZVSoundSourceFactory::sourceForDescription;
    std::unique_ptr<ZVRecorderSource> sourceForDescription(const InputDescription& description,
                                                           const QVariantMap& settings) override;

private:
    Maker maker_;
};
