#include "plugins/flac/ZVFlacFormat.h"

#include "framework/core/Strings.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/ui/ZVFormatController.h"
#include "platform/system/UserDefaults.h"
#include "plugins/flac/CFLACPlug.h"

#include <QComboBox>

void loadPlug()
{
    ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<ZVFlacFormat>());
}

ZVFlacFormat::ZVFlacFormat()
    : ZVGenericFormat(std::make_shared<CFLACPlug>())
{
}

ZVSoundFormat::Properties ZVFlacFormat::properties() const
{
    auto properties = ZVGenericFormat::properties();
    properties.hasSettings = true;
    return properties;
}

ZVSoundFormat::Signature ZVFlacFormat::checkSignature(const QByteArray& head) const
{
    return head.startsWith("fLaC") ? Signature::Matches : Signature::Differs;
}

bool ZVFlacFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const
{
    QVariantMap settings = metadata;
    settings[flac::level] = flac::levelToWrite(metadata);
    settings[meta::bitdepth] = flac::bitsToWrite(metadata, quality.bytes == 4 ? 24 : 8 * quality.bytes);

    ZVFormatController dialog(localized("FLAC Settings"));
    std::vector<SettingsForm::Choice> levels;
    for (int level = 0; level <= 8; ++level)
        levels.push_back({localized(level == 0   ? "%d (fastest)"
                                    : level == 8 ? "%d (smallest)"
                                                 : "%d",
                                    level),
                          level});
    dialog.form().addChoice("flacquality", "Compression level", levels);
    dialog.form().addChoice("bitdepth", "Bit depth",
                            {{localized("%d bits", 12), 12},
                             {localized("%d bits", 16), 16},
                             {localized("%d bits", 20), 20},
                             {localized("%d bits", 24), 24}});
    if (dialog.runModalForPrefs(settings) != ZVGenericModalController::Response::OK)
        return false;

    metadata = settings;
    defaults().setValue(flac::settingsKey, QVariantMap{{flac::level, settings.value(flac::level)},
                                                       {meta::bitdepth, settings.value(meta::bitdepth)}});
    return true;
}

QStringList ZVFlacFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    return ZVGenericFormat::lossesFor(tracks, metadata) + cannotRepresentMarkers(metadata)
           + cannotRepresentForeignTags(metadata, 0, false);
}
