#include "app/audiounits/ZVAUWrapper.h"

#include "framework/core/Strings.h"
#include "platform/system/Log.h"
#include "platform/units/UnitCatalog.h"
#include "platform/units/UnitError.h"

#include <QtEndian>

namespace {

constexpr auto separator = "-ZV-";

/// The stream format as a 40-byte description in the machine's byte order: rate, 'lpcm', flags, bytes
/// per packet, frames per packet, bytes per frame, channels, bits, and a reserved word.
QByteArray formatBytes(const std::optional<DKStreamDescription>& format)
{
    QByteArray bytes(40, '\0');
    if (!format)
        return bytes;
    constexpr quint32 floatFlag = 1, bigEndianFlag = 2, signedFlag = 4, packedFlag = 8, planarFlag = 0x20;
    const auto bytesPerSample = quint32(::bytesPerSample(format->sampleType));
    const quint32 words[] = {0x6C70636D,
                             (format->isFloat() ? floatFlag : signedFlag)
                                 | (format->bigEndian ? bigEndianFlag : 0) | packedFlag | planarFlag,
                             bytesPerSample,
                             1,
                             bytesPerSample,
                             quint32(format->channelsPerFrame),
                             8 * bytesPerSample,
                             0};
    std::memcpy(bytes.data(), &format->sampleRate, sizeof(double));
    std::memcpy(bytes.data() + sizeof(double), words, sizeof(words));
    return bytes;
}

/// Name and manufacturer from an archived identifier: split at the separator, or else after the archived
/// name and a hyphen, or else at the first hyphen.
std::pair<QString, QString> splitIdentifier(const QString& identifier, const QString& name)
{
    if (const QStringList pieces = identifier.split(separator); pieces.size() > 1)
        return {pieces[0], pieces[1]};
    if (!name.isNull() && identifier.startsWith(name + "-"))
        return {name, identifier.mid(name.size() + 1)};
    if (const QStringList pieces = identifier.split('-'); pieces.size() >= 2)
        return {pieces[0], pieces[1]};
    return {name, {}};
}

} // namespace

ZVAUWrapper::ZVAUWrapper(HolderPtr holder)
    : holder_(std::move(holder))
{
}

ZVAUWrapper::~ZVAUWrapper() = default;

WrapperPtr ZVAUWrapper::wrapperForHolder(const HolderPtr& holder)
{
    WrapperPtr wrapper(new ZVAUWrapper(holder));
    wrapper->openComponent();
    return wrapper;
}

void ZVAUWrapper::openComponent()
{
    unit_.reset();
    good_ = false;
    if (!holder_->component())
        return;
    try {
        unit_ = UnitCatalog::create(*holder_->component());
        good_ = true;
    } catch (const UnitError& error) {
        qCInfo(ZVLogger) << "Could not open" << holder_->name() << error.what();
    }
}

WrapperPtr ZVAUWrapper::fromArchive(const QVariantMap& archive)
{
    const QString archivedName = archive.value(nameKey).toString();
    const auto [name, manufacturer] = splitIdentifier(archive.value(identifierKey).toString(), archivedName);
    HolderPtr holder = ZVAudioUnitsHolder::holderForName(name, manufacturer);
    if (!holder)
        holder =
            ZVAudioUnitsHolder::fakeHolderForName(name.isNull() ? localized("Unknown Audio Unit") : name);

    // A carrier of what the document needs to make the effect again; it opens nothing.
    WrapperPtr wrapper(holder->isFake() ? static_cast<ZVAUWrapper*>(new ZVAUFakeWrapper(holder))
                                        : new ZVAUWrapper(holder));
    if (const QVariant settings = archive.value(settingsKey); settings.isValid())
        wrapper->setSettings(settings.toMap());
    wrapper->setBypass(archive.value(bypassKey).toBool());
    wrapper->good_ = true;
    return wrapper;
}

QVariantMap ZVAUWrapper::archive() const
{
    return {{identifierKey, holder_->name() + "-" + holder_->manufacturer()},
            {nameKey, holder_->name()},
            {settingsKey, settings()},
            {bypassKey, bypass()},
            {formatKey, formatBytes(format())}};
}

QString ZVAUWrapper::name() const
{
    return holder_->name();
}

QString ZVAUWrapper::manufacturer() const
{
    return holder_->manufacturer();
}

QString ZVAUWrapper::identifier() const
{
    return QStringLiteral("AUGeneric");
}

bool ZVAUWrapper::canProcessChannels(int channels) const
{
    return !unit_ || unit_->canProcessChannels(channels);
}

Frame ZVAUWrapper::maxSlice() const
{
    return unit_ && unit_->initialised() ? unit_->maximalBlockFrames() : 512;
}

void ZVAUWrapper::initialise(const DKStreamDescription& format)
{
    if (!unit_)
        throw ZVError(localized("The Audio Unit %@ could not be loaded.", name()));
    {
        const std::scoped_lock lock(mutex_);
        if (initialised_ && format_ == format)
            return;
        format_ = format;
    }
    // The unit changes over in one step, so that another thread rendering it never finds it unready.
    try {
        unit_->initialise(format.sampleRate, format.channelsPerFrame);
    } catch (const UnitError& error) {
        initialised_ = false;
        good_ = false;
        throw ZVError(QString::fromUtf8(error.what()));
    }
    initialised_ = true;
}

bool ZVAUWrapper::initialiseWithFormat(const DKStreamDescription& format)
{
    try {
        initialise(format);
        return true;
    } catch (const ZVError& error) {
        qCInfo(ZVLogger) << "Error initialising AU:" << error.message();
        return false;
    }
}

void ZVAUWrapper::readyFor(const DKStreamDescription& format)
{
    // Past the once-only rule of the registry's wrappers: they, too, must fit the channels they are fed.
    if (unit_ && initialised_ && unit_->channels() != format.channelsPerFrame)
        ZVAUWrapper::initialise(format);
    else
        initialise(format);
}

std::optional<DKStreamDescription> ZVAUWrapper::format() const
{
    const std::scoped_lock lock(mutex_);
    return format_;
}

void ZVAUWrapper::render(AudioBlock block)
{
    // A unit readied for other channels leaves the sound alone rather than mix it up.
    if (!unit_ || !initialised_ || block.channels() != unit_->channels())
        return;
    try {
        unit_->process(block);
    } catch (const UnitError& error) {
        good_ = false;
        throw ZVError(QString::fromUtf8(error.what()));
    }
}

void ZVAUWrapper::reset()
{
    if (unit_ && initialised_)
        unit_->reset();
}

Frame ZVAUWrapper::latency() const
{
    return unit_ && initialised_ ? unit_->latency() : 0;
}

QVariantMap ZVAUWrapper::settings() const
{
    if (unit_ && initialised_)
        return {{paramsKey, unit_->state()}};
    return justSettings();
}

QVariantMap ZVAUWrapper::justSettings() const
{
    const std::scoped_lock lock(mutex_);
    return settings_;
}

void ZVAUWrapper::setSettings(const QVariantMap& settings)
{
    {
        const std::scoped_lock lock(mutex_);
        settings_ = settings;
    }
    if (unit_)
        applySettings(settings);
}

void ZVAUWrapper::applySettings(const QVariantMap& settings)
{
    try {
        if (settings.contains(paramsKey)) {
            unit_->setState(settings.value(paramsKey).toMap());
        } else if (settings.contains(presetKey)) {
            const auto presets = unit_->factoryPresets();
            const int number = settings.value(presetKey).toInt();
            if (number < 0 || std::size_t(number) >= presets.size())
                throw UnitError("no such preset");
            unit_->setState(presets[std::size_t(number)].state);
        }
    } catch (const UnitError& error) {
        qCInfo(ZVLogger) << "Parameter restoring error" << error.what();
    }
}

QVariantList ZVAUWrapper::factorySettings() const
{
    if (!unit_ || !initialised_)
        return {};
    QVariantList presets;
    int number = 0;
    for (const UnitPreset& preset : unit_->factoryPresets())
        presets.append(
            QVariantMap{{"name", preset.name},
                        {"value", QVariantMap{{presetNameKey, preset.name}, {presetKey, number++}}}});
    return presets;
}

bool ZVAUWrapper::bypass() const
{
    return bypass_;
}

void ZVAUWrapper::setBypass(bool bypass)
{
    bypass_ = bypass;
    if (unit_)
        unit_->setBypass(bypass);
}

std::shared_ptr<TrackEffect> ZVAUWrapper::copy() const
{
    const WrapperPtr copy = wrapperForHolder(holder_);
    copy->setSettings(settings());
    copy->setBypass(bypass());
    const std::scoped_lock lock(copy->mutex_);
    copy->format_ = format();
    return copy;
}

std::shared_ptr<ZVAUv3Wrapper> ZVAUv3Wrapper::wrapperForAU(std::unique_ptr<Unit> unit, HolderPtr holder)
{
    return std::shared_ptr<ZVAUv3Wrapper>(new ZVAUv3Wrapper(std::move(unit), std::move(holder)));
}

ZVAUv3Wrapper::ZVAUv3Wrapper(std::unique_ptr<Unit> unit, HolderPtr holder)
    : ZVAUWrapper(std::move(holder))
{
    unit_ = std::move(unit);
    good_ = unit_ != nullptr;
}

QString ZVAUv3Wrapper::identifier() const
{
    return QStringLiteral("%1:%2:v3").arg(manufacturer(), name());
}

void ZVAUv3Wrapper::initialise(const DKStreamDescription& format)
{
    if (initialised_)
        return;
    ZVAUWrapper::initialise(format);
    if (const QVariantMap settings = justSettings(); !settings.isEmpty())
        applySettings(settings);
}

QVariantList ZVAUv3Wrapper::factorySettings() const
{
    if (!unit_ || !good_)
        return {};
    QVariantList presets;
    for (const UnitPreset& preset : unit_->factoryPresets())
        presets.append(QVariantMap{{"name", preset.name}, {"value", QVariantMap{{paramsKey, preset.state}}}});
    return presets;
}

ZVAUFakeWrapper::ZVAUFakeWrapper(HolderPtr holder)
    : ZVAUWrapper(std::move(holder))
{
}

WrapperPtr ZVAUFakeWrapper::fakeWrapperForName(const QString& name)
{
    return WrapperPtr(new ZVAUFakeWrapper(ZVAudioUnitsHolder::fakeHolderForName(name)));
}
