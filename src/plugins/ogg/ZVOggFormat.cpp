#include "plugins/ogg/ZVOggFormat.h"

#include "framework/core/Strings.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/formats/ZVStreamDecoderManager.h"
#include "framework/ui/ZVFormatController.h"
#include "platform/system/UserDefaults.h"
#include "plugins/ogg/COggPlug.h"
#include "plugins/ogg/ZVOggStreamDecoder.h"

#include <QComboBox>

void loadPlug()
{
    ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<ZVOggFormat>());
    ZVStreamDecoderManager::manager().registerDecoder<ZVOggStreamDecoder>();
}

ZVOggFormat::ZVOggFormat()
    : ZVGenericFormat(std::make_shared<COggPlug>())
{
}

ZVSoundFormat::Properties ZVOggFormat::properties() const
{
    auto properties = ZVGenericFormat::properties();
    properties.hasSettings = true;
    return properties;
}

ZVSoundFormat::Signature ZVOggFormat::checkSignature(const QByteArray& head) const
{
    if (!head.startsWith("OggS"))
        return Signature::Differs;
    return head.mid(28, 7) == "\x01vorbis" ? Signature::Matches : Signature::Differs;
}

bool ZVOggFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality&) const
{
    const auto chosen = ogg::EncoderSettings::from(metadata);
    QVariantMap settings = metadata;
    settings[ogg::encodingType] = chosen.encodingType;
    settings[meta::bitrate] = QString::number(chosen.kilobits);
    settings[ogg::quality] = QString::number(chosen.quality + 1);

    ZVFormatController dialog(localized("Ogg Vorbis Settings"));
    SettingsForm& form = dialog.form();
    const auto byQuality = [&] { return dialog.values().value("oggencodingtype").toInt() == 2; };
    form.addChoice("oggencodingtype", "Encoding",
                   {{localized("Average bit rate"), 0},
                    {localized("Variable bit rate, by bit rate"), 1},
                    {localized("Variable bit rate, by quality"), 2}});
    std::vector<SettingsForm::Choice> bitrates;
    for (const int kilobits : {32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320})
        bitrates.push_back({localized("%d kbit/s", kilobits), QString::number(kilobits)});
    form.showWhen(form.addChoice("bitrate", "Bit rate", bitrates), [=] { return !byQuality(); });
    std::vector<SettingsForm::Choice> qualities;
    for (int quality = -1; quality <= 10; ++quality)
        qualities.push_back({localized(quality == -1   ? "%d (smallest)"
                                       : quality == 10 ? "%d (best)"
                                                       : "%d",
                                       quality),
                             QString::number(quality + 1)});
    form.showWhen(form.addChoice("oggquality", "Quality", qualities), byQuality);
    if (dialog.runModalForPrefs(settings) != ZVGenericModalController::Response::OK)
        return false;

    metadata = settings;
    defaults().setValue(ogg::settingsKey,
                        QVariantMap{{ogg::quality, settings.value(ogg::quality)},
                                    {meta::bitrate, settings.value(meta::bitrate)},
                                    {ogg::encodingType, settings.value(ogg::encodingType)}});
    return true;
}

QStringList ZVOggFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    return ZVGenericFormat::lossesFor(tracks, metadata) + cannotRepresentForeignTags(metadata, 0, false)
           + cannotRepresentArtwork(metadata) + cannotRepresentPictures(metadata)
           + cannotRepresentMarkers(metadata);
}
