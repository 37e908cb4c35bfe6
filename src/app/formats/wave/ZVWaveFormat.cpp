#include "app/formats/wave/ZVWaveFormat.h"

#include "app/formats/chunks/SaveSettings.h"
#include "app/formats/chunks/TagRewriting.h"
#include "app/formats/chunks/ZVAIFFFormatController.h"
#include "app/formats/wave/WaveChunks.h"
#include "app/formats/wave/ZVWaveReader.h"
#include "app/formats/wave/ZVWaveWriter.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Strings.h"

namespace {

/// Where the settings window keeps what was last chosen.
constexpr auto dialogSettingsKey = "ZVWaveDefaultSettings";

} // namespace

QString ZVWaveFormat::localizedFormatName() const
{
    return localized("Wave");
}

ZVSoundFormat::Signature ZVWaveFormat::checkSignature(const QByteArray& head) const
{
    if (head.size() < 12)
        return Signature::Unknown;
    const bool container = head.startsWith("RIFF") || head.startsWith("RF64") || head.startsWith("BW64");
    return container && head.mid(8, 4) == "WAVE" ? Signature::Matches : Signature::Differs;
}

std::unique_ptr<ZVSoundFormatReader> ZVWaveFormat::reader() const
{
    return std::make_unique<ZVWaveReader>(*this);
}

std::unique_ptr<ZVSoundFormatWriter> ZVWaveFormat::writer() const
{
    return std::make_unique<ZVWaveWriter>(*this);
}

ZVWaveFormat::Settings ZVWaveFormat::extractWaveSettingsFromMetadata(const Metadata& metadata) const
{
    Settings settings = saveSettings::fromMetadata(metadata);
    if (const auto codec = metadata.value(meta::waveCodecID);
        codec.isValid() && codec.toUInt() != 0 && codec.toUInt() != codec::linearPCM)
        settings[saveSettings::formatID] = codec.toUInt();
    return settings;
}

bool ZVWaveFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality&) const
{
    ZVAIFFFormatController dialog(dialogSettingsKey, ZVAIFFFormatController::FileType::wave);
    dialog.doSetSettings(extractWaveSettingsFromMetadata(metadata));
    if (!dialog.runModal())
        return false;
    const Settings settings = dialog.settings();
    metadata[meta::waveCodecID] = settings.value(saveSettings::formatID, 0);
    saveSettings::intoMetadata(settings, metadata);
    return true;
}

bool ZVWaveFormat::copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                                    ZVProcessing& task) const
{
    const auto settings = saveSettings::Effective::from(extractWaveSettingsFromMetadata(metadata));
    return tagRewriting::copyWave(file, copy, saveSettings::savedMetadata(metadata, settings), task);
}

QString ZVWaveFormat::layoutOf(const saveSettings::Effective& settings, int channels, double rate)
{
    if (!settings.isLinear())
        return wave::layoutKey(settings.codec == codec::aLaw ? wave::tag::aLaw : wave::tag::muLaw, channels,
                               settings.outputRate(rate), 8);
    const SampleType type = settings.sampleType(false);
    return wave::layoutKey(type == SampleType::Float32 ? wave::tag::ieeeFloat : wave::tag::pcm, channels,
                           settings.outputRate(rate), 8 * bytesPerSample(type));
}

bool ZVWaveFormat::keepsChunks(const ReadableTracks& tracks, const Metadata& metadata) const
{
    if (tracks.empty())
        return false;
    int channels = 0;
    for (const auto& track : tracks)
        channels += track->sound().quality().channels;
    const auto settings = saveSettings::Effective::from(extractWaveSettingsFromMetadata(metadata));
    return carried::waveChunks(metadata).layout
           == layoutOf(settings, channels, tracks.front()->sound().format().sampleRate);
}
