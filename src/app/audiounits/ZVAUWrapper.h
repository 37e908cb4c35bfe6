#pragma once

#include "app/audiounits/ZVAudioUnitsHolder.h"
#include "framework/model/TrackEffect.h"
#include "platform/units/Unit.h"

#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <mutex>

/// The one object through which the program holds an installed effect: its registry entry, one instance,
/// the format it was readied for, its settings and bypass. The elements of a track's effect list, of the
/// rack and of the offline application.
///
/// Settings are {"params": the unit's state} or, for a preset of the plug-in, {"name", "preset": its
/// number}; "params" wins when both are there. They apply at once, before anything more is rendered.
///
/// Threads: as `TrackEffect`. Settings, bypass and parameter values may change from the main thread
/// while another thread renders.
class ZVAUWrapper : public TrackEffect, public std::enable_shared_from_this<ZVAUWrapper> {
public:
    /// Keys of the archive.
    static constexpr auto identifierKey = "ZVIdentifier";
    static constexpr auto nameKey = "ZVAUName";
    static constexpr auto settingsKey = "ZVSettings";
    static constexpr auto bypassKey = "ZVBypass";
    static constexpr auto formatKey = "ZVFormat";
    /// Keys of settings.
    static constexpr auto paramsKey = "params";
    static constexpr auto presetNameKey = "name";
    static constexpr auto presetKey = "preset";

    /// Opens an instance at once; `good` tells whether that worked.
    static WrapperPtr wrapperForHolder(const HolderPtr& holder);
    /// A carrier of holder, settings and bypass, as a document stores it: fake when the unit is missing.
    /// Has no instance.
    static WrapperPtr fromArchive(const QVariantMap& archive);
    QVariantMap archive() const;

    ~ZVAUWrapper() override;

    const HolderPtr& holder() const { return holder_; }
    /// The instance, or null when there is none: for the generic view's parameters.
    Unit* unit() const { return unit_.get(); }
    /// It has an instance that has not failed.
    bool good() const { return good_; }

    QString name() const override;
    QString manufacturer() const;
    virtual QString identifier() const;
    virtual bool canProcessChannels(int channels) const;
    /// The longest block it is readied to render at once.
    Frame maxSlice() const;

    /// Readies the instance for the format's rate and channels. Throws `ZVError` with the reason.
    virtual void initialise(const DKStreamDescription& format);
    /// The same, logging the reason: for the track's effect chain, which leaves out what fails.
    bool initialiseWithFormat(const DKStreamDescription& format) final;
    bool initialised() const override { return initialised_; }
    /// Readies it for the format even when it was readied for other channels, as a source about to run
    /// needs. Throws `ZVError`.
    void readyFor(const DKStreamDescription& format);
    /// The last format given to `initialise`.
    std::optional<DKStreamDescription> format() const;

    void render(AudioBlock block) override;
    void reset() override;
    Frame latency() const override;

    QVariantMap settings() const override;
    /// The settings last given, without asking the instance.
    QVariantMap justSettings() const;
    void setSettings(const QVariantMap& settings) override;
    /// The plug-in's own presets: a list of {"name", "value": settings}. Empty until initialised.
    virtual QVariantList factorySettings() const;

    bool bypass() const override;
    void setBypass(bool bypass) override;

    /// A plain wrapper over the same holder, with a new instance and the same settings, bypass and format.
    std::shared_ptr<TrackEffect> copy() const override;

protected:
    explicit ZVAUWrapper(HolderPtr holder);
    /// Makes the instance, leaving none when that fails.
    virtual void openComponent();
    void applySettings(const QVariantMap& settings);

    HolderPtr holder_;
    std::unique_ptr<Unit> unit_;
    std::atomic<bool> good_ = false;
    std::atomic<bool> initialised_ = false;
    std::atomic<bool> bypass_ = false;

private:
    mutable std::mutex mutex_;
    QVariantMap settings_;
    std::optional<DKStreamDescription> format_;
};

/// The wrapper that the registry's instantiation hands out. It is readied only once: a later format is
/// ignored. Its settings are always {"params": state}, and its factory presets carry full states.
class ZVAUv3Wrapper final : public ZVAUWrapper {
public:
    static std::shared_ptr<ZVAUv3Wrapper> wrapperForAU(std::unique_ptr<Unit> unit, HolderPtr holder);

    QString identifier() const override;
    void initialise(const DKStreamDescription& format) override;
    QVariantList factorySettings() const override;

private:
    ZVAUv3Wrapper(std::unique_ptr<Unit> unit, HolderPtr holder);
};

/// Stands in for a unit that is not installed, so that a document that used it keeps its place, name,
/// settings and bypass. It never has an instance; `initialise` throws and the chain leaves it out.
class ZVAUFakeWrapper final : public ZVAUWrapper {
public:
    static WrapperPtr fakeWrapperForName(const QString& name);

    QString identifier() const override { return QStringLiteral("AUGenericFake"); }

private:
    friend class ZVAUWrapper;
    explicit ZVAUFakeWrapper(HolderPtr holder);
    void openComponent() override {}
};
