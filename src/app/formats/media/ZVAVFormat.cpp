#include "app/formats/media/ZVAVFormat.h"

#include "app/formats/media/MediaSource.h"
#include "app/formats/media/ZVAVAssetReader.h"
#include "app/formats/media/ZVAVAssetWriter.h"
#include "app/formats/mp4/Mp4Tags.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/ui/ZVEffectController.h"
#include "platform/codecs/MediaFile.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QFile>
#include <QStandardItemModel>

#include <cmath>

namespace {

constexpr CodecID aac = codec::named("aac ");
constexpr CodecID alac = codec::named("alac");

/// Where the settings window keeps what was last chosen.
constexpr auto dialogSettingsKey = "ZVAudioFileSettings2";
constexpr auto formatIDSetting = "formatID";
constexpr auto bitrateSetting = "bitrate";
constexpr auto bitdepthSetting = "bitdepth";

// Names of formats that the code looks for beyond the table of rows. Settings store format names.
constexpr auto quickTimeName = "ZVAVFormat-qt";
constexpr auto mp4Name = "ZVAVFormat-mp4";
constexpr auto m4aName = "ZVAVFormat-m4a";
constexpr auto m4bName = "ZVAVFormat-m4b";
constexpr auto m4vName = "ZVAVFormat-m4v";
constexpr auto ac3Name = "ZVAVFormat-ac3";
constexpr auto amrName = "AMR-AudioFile";
constexpr auto threeGPName = "3GP-AudioFile";
constexpr auto threeGP2Name = "3GP2-AudioFile";

QString nameOf(CodecID codec)
{
    if (codec == codec::linearPCM)
        return localized("Uncompressed");
    return codec == aac ? "AAC" : codec == alac ? "Apple Lossless" : ZVSoundFormat::stringForFormat(codec);
}

/// Codec, bit rate and bit depth of a save.
class ZVAVFormatController final : public ZVEffectController {
public:
    ZVAVFormatController(const ZVAVFormat& format)
        : ZVEffectController(format.localizedFormatName(), dialogSettingsKey)
    {
        std::vector<SettingsForm::Choice> codecs;
        for (const CodecID codec : format.codecs())
            codecs.push_back({nameOf(codec), codec});
        form().addChoice(formatIDSetting, "Codec", codecs);

        std::vector<SettingsForm::Choice> rates;
        for (const auto rate : ZVAVFormat::aacBitRates())
            rates.push_back({QString("%1 kbit/s").arg(rate / 1000), qint64(rate)});
        form().enableWhen(form().addChoice(bitrateSetting, "Bit rate", rates),
                          [this] { return codec() == aac; });
        depths_ = form().addChoice(bitdepthSetting, "Bit depth",
                                   {{"16 bits", 16}, {"24 bits", 24}, {"32-bit float", 32}});
        form().enableWhen(depths_, [this] { return codec() != aac; });
    }

private:
    void updateSettings() override
    {
        // Apple Lossless holds integers of up to 24 bits.
        const bool lossless = codec() == alac;
        if (auto* model = qobject_cast<QStandardItemModel*>(depths_->model()); model && model->item(2))
            model->item(2)->setEnabled(!lossless);
        if (lossless && values().value(bitdepthSetting).toInt() > 24)
            values().setValue(bitdepthSetting, 24);
    }

    CodecID codec() const { return settings().value(formatIDSetting).toUInt(); }

    QComboBox* depths_;
};

/// The rate in the list nearest to the one asked for.
std::int64_t nearestBitRate(std::int64_t wanted)
{
    const auto rates = ZVAVFormat::aacBitRates();
    return *std::ranges::min_element(rates, {}, [&](auto rate) { return std::llabs(rate - wanted); });
}

/// The format whose files carry this major brand in their file type atom.
std::string_view rowOfBrand(const QByteArray& brand)
{
    if (brand == "qt  ")
        return quickTimeName;
    if (brand == "M4A ")
        return m4aName;
    if (brand == "M4B ")
        return m4bName;
    if (brand.startsWith("M4V"))
        return m4vName;
    if (brand.startsWith("3gp"))
        return threeGPName;
    if (brand.startsWith("3g2"))
        return threeGP2Name;
    return mp4Name;
}

} // namespace

std::vector<std::unique_ptr<ZVAVFormat>> ZVAVFormat::all()
{
    const std::vector<CodecID> movie{aac, alac, codec::linearPCM};
    const std::vector<CodecID> family{aac, alac};
    const Row rows[] = {
        {quickTimeName, {"mov", "qt"}, "mov", "QuickTime", true, true, movie},
        {mp4Name, {"mp4", "mpg4"}, "mp4", "MPEG-4 (.mp4)", true, false, family},
        {m4aName, {"m4a"}, "ipod", "Apple AAC (.m4a)", false, false, family},
        {m4bName, {"m4b"}, "ipod", "Bookmarkable AAC", false, false, family},
        {"ZVAVFormat-m4r", {"m4r"}, "ipod", "iPhone Ringtone", false, false, family},
        {m4vName, {"m4v"}, "mp4", "iPhone Movie", true, false, family},
        {ac3Name, {"ac3"}, "", "AC-3", false, false, {}, false},
        {"AAC/ADTS-AudioFile", {"aac", "adts"}, "adts", "AAC (ADTS)", false, false, {aac}, false},
        {amrName, {"amr", "amrf"}, "", "AMR", false, false, {}, false},
        {"NeXT-AudioFile",
         {"au", "ulaw", "snd"},
         "au",
         "Sun / NeXT",
         false,
         false,
         {codec::linearPCM, codec::muLaw, codec::aLaw},
         false},
        {threeGPName, {"3gp"}, "3gp", "3GP", false, false, {aac}},
        {threeGP2Name, {"3g2"}, "3g2", "3GP2", false, false, {aac}},
    };
    std::vector<std::unique_ptr<ZVAVFormat>> formats;
    for (const Row& row : rows)
        formats.push_back(std::make_unique<ZVAVFormat>(row));
    return formats;
}

ZVAVFormat::ZVAVFormat(Row row)
    : row_(std::move(row))
{
}

QString ZVAVFormat::localizedFormatName() const
{
    return localized(row_.localName);
}

ZVSoundFormat::Properties ZVAVFormat::properties() const
{
    const bool writes = *row_.muxer != '\0';
    return {.canWrite = writes,
            .canMultiChannel = false,
            .hasSettings = writes,
            .canEditMetadata = writes,
            .maximalChannels = 2};
}

ZVSoundFormat::Signature ZVAVFormat::checkSignature(const QByteArray& head) const
{
    if (head.size() < 8)
        return Signature::Unknown;
    const std::string_view muxer = row_.muxer;
    // A sync word of twelve or sixteen bits can begin other files too.
    const auto resembles = [](bool match) { return match ? Signature::Resembles : Signature::Differs; };
    if (std::string_view(row_.name) == ac3Name)
        return resembles(head.startsWith("\x0B\x77"));
    if (std::string_view(row_.name) == amrName)
        return head.startsWith("#!AMR") ? Signature::Matches : Signature::Differs;
    if (muxer == "adts")
        return resembles(quint8(head[0]) == 0xFF && (quint8(head[1]) & 0xF6) == 0xF0);
    if (muxer == "au")
        return head.startsWith(".snd") ? Signature::Matches : Signature::Differs;
    const QByteArray type = head.mid(4, 4);
    if (type == "ftyp")
        return std::string_view(row_.name) == rowOfBrand(head.mid(8, 4)) ? Signature::Matches
                                                                         : Signature::Resembles;
    return resembles(type == "moov" || type == "mdat" || type == "wide" || type == "free");
}

std::unique_ptr<ZVSoundFormatReader> ZVAVFormat::reader() const
{
    return std::make_unique<ZVAVAssetReader>(*this);
}

std::unique_ptr<ZVSoundFormatWriter> ZVAVFormat::writer() const
{
    if (!properties().canWrite)
        return nullptr;
    return std::make_unique<ZVAVAssetWriter>(*this);
}

std::vector<CodecID> ZVAVFormat::codecs() const
{
    std::vector<CodecID> offered = row_.offered;
    std::erase_if(offered, [](CodecID codec) { return !canEncodeMedia(codec); });
    return offered;
}

std::vector<std::int64_t> ZVAVFormat::aacBitRates()
{
    return {32000, 48000, 64000, 96000, 128000, 160000, 192000, 256000, 320000};
}

QString ZVAVFormat::key(const char* audioFilePattern, const char* pattern) const
{
    return QString(holdsOneStream() ? audioFilePattern : pattern).arg(formatName());
}

double ZVAVFormat::encodableRate(CodecID codec, double rate)
{
    const double wanted = std::clamp(rate, 8000.0, 192000.0);
    if (codec != aac)
        return wanted;
    constexpr double rates[] = {8000,  11025, 12000, 16000, 22050, 24000,
                                32000, 44100, 48000, 64000, 88200, 96000};
    double up = 10 * wanted;
    double down = 0;
    for (const double listed : rates) {
        if (listed <= up && listed >= wanted)
            up = listed;
        if (listed >= down && listed <= wanted)
            down = listed;
    }
    if (up > rates[std::size(rates) - 1])
        return down;
    return 1.7 * (wanted - down) > up - wanted ? up : down;
}

ZVAVFormat::Encoding ZVAVFormat::encodingFor(const Metadata& metadata, const ZVSoundQuality& quality) const
{
    Encoding encoding;
    const auto offered = codecs();
    const QVariant codec =
        metadata.contains(codecKey()) ? metadata.value(codecKey()) : defaults().value(lastCodecKey());
    encoding.codec = codec.toUInt();
    if (std::ranges::find(offered, encoding.codec) == offered.end())
        encoding.codec = offered.empty() ? 0 : offered.front();

    // The tag of a file that was read may be text or a number.
    QVariant rate = metadata.value(bitrateKey());
    if (!rate.isValid())
        rate = defaults().value(lastBitrateKey());
    if (!rate.isValid() && metadata.contains(meta::bitrate))
        rate = qint64(metadata.value(meta::bitrate).toString().trimmed().toDouble() * 1000);
    if (rate.toLongLong() > 0)
        encoding.bitRate = rate.toLongLong();
    encoding.bitRate = nearestBitRate(encoding.bitRate);

    encoding.bitDepth = metadata.value(meta::bitdepth, quality.bytes * 8).toInt();
    encoding.bitDepth = encoding.bitDepth > 24 ? 32 : encoding.bitDepth > 16 ? 24 : 16;
    if (encoding.codec == alac && encoding.bitDepth > 24)
        encoding.bitDepth = 24;
    return encoding;
}

bool ZVAVFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const
{
    const Encoding encoding = encodingFor(metadata, quality);
    ZVAVFormatController dialog(*this);
    dialog.doSetSettings({{formatIDSetting, encoding.codec},
                          {bitrateSetting, qint64(encoding.bitRate)},
                          {bitdepthSetting, encoding.bitDepth}});
    if (!dialog.runModal())
        return false;
    const auto settings = dialog.settings();
    metadata[codecKey()] = settings.value(formatIDSetting);
    metadata[bitrateKey()] = settings.value(bitrateSetting);
    metadata[meta::bitdepth] = settings.value(bitdepthSetting);
    defaults().setValue(lastCodecKey(), settings.value(formatIDSetting));
    defaults().setValue(lastBitrateKey(), settings.value(bitrateSetting));
    return true;
}

QStringList ZVAVFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    QStringList reasons;
    // The writer takes one stream, the mix of the tracks.
    if (tracks.size() > 1)
        reasons << localized("downmix");
    reasons << cannotRepresentEditsForTracks(tracks);
    if (!row_.canMovie)
        reasons << cannotRepresentMovie(metadata);
    if (!row_.canMarkers)
        reasons << cannotRepresentMarkers(metadata);
    if (!row_.itemTags)
        reasons << cannotRepresentMetadata(metadata) << cannotRepresentArtwork(metadata)
                << cannotRepresentPictures(metadata);
    else {
        if (!mp4Tags::holdsEveryPicture(metadata))
            reasons << localized("covers lost");
        reasons << cannotRepresentForeignTags(metadata, 0, true);
    }
    return reasons;
}

bool ZVAVFormat::copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                                  ZVProcessing& task) const
{
    if (!properties().canWrite || !row_.itemTags)
        return false;
    std::vector<MediaChapter> chapters;
    try {
        // The markers are in frames of the sound as it was read.
        const std::string path = file.toStdString();
        const int rate = int(std::lround(holdsOneStream() ? MediaReader(path).description().sampleRate
                                                          : mediaSource::Mix(path).sampleRate()));
        if (row_.canMarkers)
            chapters = ZVAVAssetWriter::chaptersFor(markersAtRate(metadata, rate));
        if (!remuxMedia(file.toStdString(), copy.toStdString(), row_.muxer, chapters, rate,
                        [&](double fraction) { return task.progressTask(float(fraction)); }))
            return false;
    } catch (const CodecError&) {
        QFile::remove(copy);
        return false;
    }
    // The packets are those of the file, and so is what describes their encoding.
    Metadata tags = metadata;
    for (const QByteArray& item : mp4Tags::encodingItems(file))
        carried::addMp4Item(tags, item);
    mp4Tags::write(copy, tags);
    return true;
}
