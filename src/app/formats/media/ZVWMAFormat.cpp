#include "app/formats/media/ZVWMAFormat.h"

#include "app/formats/media/MediaTags.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/formats/ToolFormats.h"
#include "framework/model/SoundData.h"
#include "framework/ui/ZVEffectController.h"

#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr auto wmaCodecKey = "ZVWMACodec";
/// Where the settings window keeps what was last chosen.
constexpr auto dialogSettingsKey = "ZVWMADefaultSettings";
constexpr auto codecSetting = "codec";
constexpr auto bitrateSetting = "bitrate";
constexpr int offeredKilobits[] = {32, 48, 64, 96, 128, 160, 192, 256};

QString ffmpeg()
{
    QString path = findTool("ffmpeg");
    if (path.isEmpty())
        throw ZVError(localized("The helper tool ffmpeg was not found."));
    return path;
}

/// Paths are files to the tool, whatever characters they hold.
QString fileArgument(const QString& path)
{
    return "file:" + QFileInfo(path).absoluteFilePath();
}

/// The tool reads the file as ASF, which every Windows Media file is: left to guess, it takes other bytes,
/// text among them, for some raw stream and makes noise of them.
QStringList inputArguments(const QString& path)
{
    return {"-nostdin", "-hide_banner", "-f", "asf", "-i", fileArgument(path)};
}

/// `meta::bitrate` is text in some files and a number in others.
int kilobitsIn(const Metadata& metadata)
{
    return int(metadata.value(meta::bitrate).toString().trimmed().toDouble());
}

class ZVFFMpegReader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override
    {
        if (!QFileInfo::exists(path))
            throw ZVError::errorWithCode(ENOENT);
        const QString tool = ffmpeg();
        const auto stream = probe(tool, path, task);

        ChildProcess::Options options{
            .program = tool,
            .arguments = inputArguments(path)
                         + QStringList{"-map", "0:a:0", "-ac", QString::number(stream.channels), "-f",
                                       "f32le", "pipe:1"},
            .pipeOutput = true,
            .whileWaiting = cancellingWith(task),
        };
        ChildProcess decoder(std::move(options));
        auto source = std::make_shared<ToolOutputSource>(decoder, stream.channels, stream.rate);
        const double expectedBytes = stream.seconds * stream.rate * 4 * stream.channels;
        source->setProgress([&, samples = source.get()] {
            return expectedBytes > 0 ? std::min(1.0, double(samples->bytesRead()) / expectedBytes) : 0.0;
        });
        auto sound = SoundData::fromSource(source, {float(stream.rate), 4, stream.channels}, task);
        if (const int status = decoder.wait(); status != 0)
            throw ZVError(localized("FFMpeg error") + " " + reasonIn(decoder.errorText(), path));

        Metadata metadata = mediaTags::read(path);
        metadata.insert({{meta::bitdepth, 16},
                         {meta::codec, localized(stream.codec)},
                         {wmaCodecKey, stream.codec == "wmav1" ? 1 : 2}});
        if (stream.kilobits > 0)
            metadata.insert(meta::bitrate, stream.kilobits);
        return {{ZVTrack::trackForSound(std::move(sound))}, metadata};
    }

private:
    /// The tool's last word on the file, without the file's name in front.
    static QString reasonIn(const QString& text, const QString& path)
    {
        QString line = text.trimmed().split('\n').constLast().trimmed();
        if (const QString name = fileArgument(path) + ": "; line.startsWith(name))
            line.remove(0, name.size());
        return line;
    }

    static ZVWMAFormat::Stream probe(const QString& tool, const QString& path, ZVProcessing& task)
    {
        ChildProcess::Options options{
            .program = tool,
            .arguments = inputArguments(path) + QStringList{"-map", "0:a:0", "-t", "0", "-f", "null", "-"},
            .whileWaiting = cancellingWith(task),
        };
        ChildProcess prober(std::move(options));
        const int status = prober.wait();
        const QString banner = prober.errorText();
        const auto stream = ZVWMAFormat::parseStreamLine(banner);
        // Of a file that it could open but that holds no sound, the tool speaks only of its own options.
        const bool opened = banner.contains("Input #");
        if (status != 0 && (stream || !opened))
            throw ZVError(localized("FFMpeg error") + " " + reasonIn(banner, path));
        if (!stream)
            throw ZVError(localized("The output of ffmpeg could not be parsed."));
        return *stream;
    }
};

class ZVWMAWriter final : public ToolEncoderWriter {
public:
    explicit ZVWMAWriter(const ZVSoundFormat& format)
        : ToolEncoderWriter(format, {"FFMpeg error %@", "killed ffmpeg %d"})
    {
    }

private:
    ChildProcess::Options encoder(const DKStreamDescription& blocks) override
    {
        QStringList arguments{"-nostdin",
                              "-hide_banner",
                              "-y",
                              "-f",
                              "s16le",
                              "-ac",
                              QString::number(blocks.channelsPerFrame),
                              "-ar",
                              QString::number(qint64(blocks.sampleRate)),
                              "-i",
                              "pipe:0"};
        const std::pair<const char*, const char*> tags[] = {
            {meta::title, "title"},     {meta::artist, "author"}, {meta::album, "album"},
            {meta::comment, "comment"}, {meta::genre, "genre"},   {meta::year, "year"},
        };
        for (const auto& [key, name] : tags)
            if (metadata().contains(key))
                arguments << "-metadata" << QString("%1=%2").arg(name, metadata().value(key).toString());
        arguments << ZVWMAFormat::outputOptions(metadata()) << fileArgument(path());
        return {.program = ffmpeg(), .arguments = arguments};
    }
};

class ZVWMAFormatController final : public ZVEffectController {
public:
    ZVWMAFormatController()
        : ZVEffectController("Windows Media Audio", dialogSettingsKey)
    {
        form().addChoice(codecSetting, "Codec", {{"WMA version 1", 1}, {"WMA version 2", 2}});
        std::vector<SettingsForm::Choice> rates;
        for (const int rate : offeredKilobits)
            rates.push_back({QString("%1 kbit/s").arg(rate), rate});
        form().addChoice(bitrateSetting, "Bit rate", rates);
    }
};

} // namespace

QString ZVWMAFormat::localizedFormatName() const
{
    return localized("Windows Media Audio");
}

ZVSoundFormat::Signature ZVWMAFormat::checkSignature(const QByteArray& head) const
{
    // The header object of ASF.
    static const QByteArray header = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
    if (head.size() < 16)
        return Signature::Unknown;
    return head.startsWith(header) ? Signature::Matches : Signature::Differs;
}

std::unique_ptr<ZVSoundFormatReader> ZVWMAFormat::reader() const
{
    return std::make_unique<ZVFFMpegReader>(*this);
}

std::unique_ptr<ZVSoundFormatWriter> ZVWMAFormat::writer() const
{
    return std::make_unique<ZVWMAWriter>(*this);
}

std::optional<ZVWMAFormat::Stream> ZVWMAFormat::parseStreamLine(const QString& banner)
{
    // Tags are printed too, but indented further and only after "Metadata:"; a stream line of the input
    // is the one that begins with exactly two blanks.
    static const QRegularExpression line(
        R"(^  Stream #0:\d+[^:]*: Audio: (\w+)[^,\n]*, (\d+) Hz, ([^,\n]+), [^,\n]+(?:, (\d+) kb/s)?)",
        QRegularExpression::MultilineOption);
    const QString input = banner.section("\nOutput #", 0, 0);
    const auto match = line.match(input);
    if (!match.hasMatch())
        return std::nullopt;
    Stream stream;
    stream.codec = match.captured(1);
    stream.rate = match.captured(2).toDouble();
    const QString layout = match.captured(3).trimmed();
    stream.wider = layout != "mono" && layout != "stereo" && layout != "1 channels";
    stream.channels = layout == "mono" || layout == "1 channels" ? 1 : 2;
    stream.kilobits = match.captured(4).toInt();
    if (stream.rate < 1)
        return std::nullopt;
    static const QRegularExpression duration(R"(^  Duration: (\d+):(\d\d):(\d\d(?:\.\d+)?),)",
                                             QRegularExpression::MultilineOption);
    if (const auto length = duration.match(input); length.hasMatch())
        stream.seconds = length.captured(1).toDouble() * 3600 + length.captured(2).toDouble() * 60
                         + length.captured(3).toDouble();
    return stream;
}

QStringList ZVWMAFormat::outputOptions(const Metadata& metadata)
{
    const int kilobits = kilobitsIn(metadata);
    const qint64 rate = kilobits >= 10 ? qint64(kilobits) * 1000 : 128000;
    const QString codec = metadata.value(wmaCodecKey).toInt() == 1 ? "wmav1" : "wmav2";
    return {"-b:a", QString::number(rate), "-f", "asf", "-acodec", codec};
}

QVariantMap ZVWMAFormat::extractWMASettingsFromMetadata(const Metadata& metadata)
{
    // A read file may be at a rate between those offered, and a new one has none.
    const int wanted = kilobitsIn(metadata) >= 10 ? kilobitsIn(metadata) : 128;
    const int kilobits =
        *std::ranges::min_element(offeredKilobits, {}, [&](int rate) { return std::abs(rate - wanted); });
    return {{codecSetting, metadata.value(wmaCodecKey).toInt() == 1 ? 1 : 2}, {bitrateSetting, kilobits}};
}

bool ZVWMAFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality&) const
{
    ZVWMAFormatController dialog;
    dialog.doSetSettings(extractWMASettingsFromMetadata(metadata));
    if (!dialog.runModal())
        return false;
    const auto chosen = dialog.settings();
    for (const auto& [setting, key] : {std::pair{bitrateSetting, meta::bitrate}, {codecSetting, wmaCodecKey}})
        if (chosen.contains(setting))
            metadata[key] = chosen.value(setting);
        else
            metadata.remove(key);
    return true;
}

QStringList ZVWMAFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    QStringList reasons = cannotRepresentMetadata(metadata) + cannotRepresentClipsForTracks(tracks)
                          + cannotRepresentEffectsForTracks(tracks) + cannotRepresentMarkers(metadata)
                          + cannotRepresentArtwork(metadata);
    return reasons;
}
