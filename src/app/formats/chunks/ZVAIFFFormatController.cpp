#include "app/formats/chunks/ZVAIFFFormatController.h"

#include "app/formats/chunks/SaveSettings.h"
#include "framework/core/Strings.h"
#include "platform/codecs/PacketEncoder.h"
#include "platform/system/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

QString titleFor(ZVAIFFFormatController::FileType fileType)
{
    return fileType == ZVAIFFFormatController::FileType::wave ? "WAVE Settings" : "AIFF Settings";
}

} // namespace

ZVAIFFFormatController::ZVAIFFFormatController(const QString& settingsName, FileType fileType)
    : ZVEffectController(titleFor(fileType), settingsName)
{
    std::vector<SettingsForm::Choice> codecs{{"PCM", {}}};
    for (const CodecID codec : formats(fileType))
        codecs.push_back({codecInfo(codec)->name, codec});
    form().addChoice(saveSettings::formatID, "Codec", codecs);

    auto* depth = form().addChoice(saveSettings::bitdepth, "Bit depth",
                                   {{"8 bits", 8}, {"16 bits", 16}, {"24 bits", 24}, {"32-bit float", 32}});
    auto* dither = form().addCheckBox(saveSettings::dither, "Dither when reducing the bit depth");
    form().enableWhen(depth, [this] { return uncompressed(); });
    form().enableWhen(dither, [this] { return uncompressed(); });

    form().addCheckBox(saveSettings::resample, "Resample");
    form().enableWhen(form().addNumber(saveSettings::resampleRate, "Sample rate",
                                       {.minimum = 1000, .maximum = 384000, .unit = "Hz"}),
                      saveSettings::resample);
    form().addCheckBox(saveSettings::saveMetadata, "Save tags, such as title and artist");

    connect(this, &ZVGenericModalController::closed, this, [this] {
        defaults().setValue(setting::noDither, !settings().value(saveSettings::dither, true).toBool());
    });
}

std::vector<CodecID> ZVAIFFFormatController::formats(FileType fileType)
{
    std::vector<CodecID> candidates{codec::aLaw, codec::muLaw};
    if (fileType == FileType::aifc)
        candidates.push_back(codec::ima4);
    // Only those that this system's codec library can encode.
    std::erase_if(candidates, [](CodecID codec) {
        try {
            const PacketEncoder probe(CodedFormat{codec, 44100, 1}, [](std::span<const std::byte>) {});
            return false;
        } catch (const CodecError&) {
            return true;
        }
    });
    return candidates;
}

bool ZVAIFFFormatController::uncompressed() const
{
    return !settings().contains(saveSettings::formatID);
}
