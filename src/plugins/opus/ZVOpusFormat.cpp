#include "plugins/opus/ZVOpusFormat.h"

#include "framework/core/Strings.h"
#include "framework/formats/Plugins.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/ui/ZVFormatController.h"
#include "platform/system/UserDefaults.h"
#include "plugins/opus/ZVOpusReader.h"
#include "plugins/opus/ZVOpusWriter.h"
#include "plugins/shared/PluginTools.h"

#include <QComboBox>

namespace {

constexpr int standardRates[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

/// The system takes no argument of more than 128 KiB.
bool fitsAnArgument(const CTag& tag)
{
    return tag.name.size() + tag.value.toUtf8().size() < 128 * 1024 - 16;
}

} // namespace

void loadPlug()
{
    ZVSoundFormatManager::sharedInstance().addFormat(std::make_unique<ZVOpusFormat>());
}

int opus::bitRateNearestTo(int kilobits)
{
    const auto above = std::ranges::lower_bound(standardRates, kilobits);
    const int upper = above == std::end(standardRates) ? 320 : *above;
    const auto below = std::ranges::upper_bound(standardRates, kilobits);
    const int lower = below == std::begin(standardRates) ? 8 : *std::prev(below);
    return double(kilobits - lower) * 1.7 > double(upper - kilobits) ? upper : lower;
}

int opus::bitRateFor(const Metadata& metadata)
{
    const int requested = metadata.value(meta::bitrate).toInt();
    return bitRateNearestTo(requested < 8 ? 128 : requested);
}

const std::vector<CTagHeader::Mapping>& opus::commentKeys()
{
    static const std::vector<CTagHeader::Mapping> keys{
        {"title", meta::title},       {"artist", meta::artist},       {"album", meta::album},
        {"date", meta::year},         {"genre", meta::genre},         {"description", meta::comment},
        {"tracknumber", meta::track}, {"copyright", meta::copyright}, {"ISRC", meta::isrc},
    };
    return keys;
}

CTagHeader opus::commentsToWrite(const Metadata& metadata)
{
    std::vector<CTagHeader::Mapping> table = commentKeys();
    if (!metadata.value(meta::description).toString().isEmpty()
        || !carried::values(metadata, "DESCRIPTION").isEmpty())
        for (auto& mapping : table)
            if (qstrcmp(mapping.key, meta::comment) == 0)
                mapping.comment = "COMMENT";
    // opusenc names itself and its options.
    const CTagHeader all = CTagHeader::fromMetadata(metadata, table, {"ENCODER", "ENCODER_OPTIONS"});
    CTagHeader fitting;
    for (const CTag& tag : all.tags())
        if (fitsAnArgument(tag))
            fitting.AddTag(tag);
    return fitting;
}

bool opus::leavesCommentsOut(const Metadata& metadata)
{
    return !std::ranges::all_of(CTagHeader::fromMetadata(metadata, commentKeys()).tags(), fitsAnArgument);
}

ZVSoundFormat::Properties ZVOpusFormat::properties() const
{
    return {.canMultiChannel = false, .hasSettings = true, .maximalChannels = 2};
}

ZVSoundFormat::Signature ZVOpusFormat::checkSignature(const QByteArray& head) const
{
    return head.startsWith("OggS") && head.mid(28, 8) == "OpusHead" ? Signature::Matches : Signature::Unknown;
}

std::unique_ptr<ZVSoundFormatReader> ZVOpusFormat::reader() const
{
    return std::make_unique<ZVOpusReader>(*this);
}

std::unique_ptr<ZVSoundFormatWriter> ZVOpusFormat::writer() const
{
    return std::make_unique<ZVOpusWriter>(*this);
}

bool ZVOpusFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality&) const
{
    Metadata settings = withStoredSettings(metadata, opus::settingsKey);
    settings[meta::bitrate] = opus::bitRateFor(settings);
    settings.insert(opus::encodingType, settings.value(opus::encodingType, 1));

    ZVFormatController dialog(localized("Opus Settings"));
    std::vector<SettingsForm::Choice> rates;
    for (const int kilobits : standardRates)
        rates.push_back({localized("%d kbit/s", kilobits), kilobits});
    dialog.form().addChoice("bitrate", "Bit rate", rates);
    dialog.form().addChoice(
        "opusencodingtype", "Encoding",
        {{localized("Constrained variable bit rate"), 0}, {localized("Variable bit rate"), 1}});
    if (dialog.runModalForPrefs(settings) != ZVGenericModalController::Response::OK)
        return false;
    metadata = settings;
    defaults().setValue(opus::settingsKey,
                        QVariantMap{{meta::bitrate, settings.value(meta::bitrate)},
                                    {opus::encodingType, settings.value(opus::encodingType)}});
    return true;
}

QStringList ZVOpusFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    QStringList losses;
    if (tracks.size() > 1)
        losses << localized("downmix");
    if (opus::leavesCommentsOut(metadata))
        losses << localized("long comments lost");
    return losses + cannotRepresentMovie(metadata) + cannotRepresentEditsForTracks(tracks)
           + cannotRepresentArtwork(metadata) + cannotRepresentPictures(metadata)
           + cannotRepresentMarkers(metadata) + cannotRepresentForeignTags(metadata, 0, false);
}
