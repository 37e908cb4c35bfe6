#include "app/formats/aiff/ZVAIFFFormat.h"

#include "app/formats/aiff/ZVAIFFReader.h"
#include "app/formats/aiff/ZVAIFFWriter.h"
#include "app/formats/chunks/SaveSettings.h"
#include "app/formats/chunks/TagRewriting.h"
#include "app/formats/chunks/ZVAIFFFormatController.h"

namespace {

/// Where the settings window keeps what was last chosen.
constexpr auto dialogSettingsKey = "ZVAIFFDefaultSettings";

} // namespace

ZVSoundFormat::Signature ZVAIFFFormat::checkSignature(const QByteArray& head) const
{
    if (head.size() < 12)
        return Signature::Unknown;
    const QByteArray form = head.mid(8, 4);
    return head.startsWith("FORM") && (form == "AIFF" || form == "AIFC") ? Signature::Matches
                                                                         : Signature::Differs;
}

std::unique_ptr<ZVSoundFormatReader> ZVAIFFFormat::reader() const
{
    return std::make_unique<ZVAIFFReader>(*this);
}

std::unique_ptr<ZVSoundFormatWriter> ZVAIFFFormat::writer() const
{
    return std::make_unique<ZVAIFFWriter>(*this);
}

ZVAIFFFormat::Settings ZVAIFFFormat::extractAIFFSettingsFromMetadata(const Metadata& metadata) const
{
    Settings settings = saveSettings::fromMetadata(metadata);
    if (const auto codec = metadata.value(meta::codecID);
        codec.isValid() && codec.toUInt() != 0 && codec.toUInt() != codec::linearPCM)
        settings[saveSettings::formatID] = codec.toUInt();
    return settings;
}

bool ZVAIFFFormat::mixesTracks(const Metadata& metadata) const
{
    return !saveSettings::Effective::from(extractAIFFSettingsFromMetadata(metadata)).keepsChannels();
}

bool ZVAIFFFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality&) const
{
    ZVAIFFFormatController dialog(dialogSettingsKey, ZVAIFFFormatController::FileType::aifc);
    dialog.doSetSettings(extractAIFFSettingsFromMetadata(metadata));
    if (!dialog.runModal())
        return false;
    const Settings settings = dialog.settings();
    metadata[meta::codecID] = settings.value(saveSettings::formatID, codec::linearPCM);
    saveSettings::intoMetadata(settings, metadata);
    return true;
}

bool ZVAIFFFormat::copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                                    ZVProcessing& task) const
{
    const auto settings = saveSettings::Effective::from(extractAIFFSettingsFromMetadata(metadata));
    return tagRewriting::copyAiff(file, copy, saveSettings::savedMetadata(metadata, settings), task);
}
