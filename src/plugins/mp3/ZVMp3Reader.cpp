#include "plugins/mp3/ZVMp3Reader.h"

#include "framework/core/CFile.h"
#include "framework/core/Strings.h"
#include "framework/model/SoundData.h"
#include "plugins/mp3/Mp3Tags.h"
#include "plugins/shared/PluginTools.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cctype>

namespace {

/// So many reports that mpg123 lost the stream mean that this is no MPEG file.
constexpr int mostResyncs = 100;

/// Progress from mpg123's latest "> played+remaining" report.
std::optional<double> progressIn(const QString& report)
{
    const qsizetype at = report.lastIndexOf("> ");
    if (at < 0)
        return std::nullopt;
    const QStringList frames = report.mid(at + 2, 20).section(' ', 0, 0).split('+');
    const double played = frames.value(0).toDouble(), remaining = frames.value(1).toDouble();
    return frames.size() == 2 && played + remaining > 0 ? std::optional(played / (played + remaining))
                                                        : std::nullopt;
}

quint32 bigEndianAt(QByteArrayView bytes, qsizetype at)
{
    return at < 0 || at + 4 > bytes.size() ? 0 : qFromBigEndian<quint32>(bytes.data() + at);
}

/// The encoder's delay and padding, twelve bits each, that the encoder's tag at `tag` names and decoding
/// leaves out; 0 without such a tag, which begins with the encoder's name.
Frame samplesLeftOut(QByteArrayView frame, qsizetype tag)
{
    if (frame.size() < tag + 24)
        return 0;
    for (const char letter : frame.sliced(tag, 4))
        if (!std::isalpha(quint8(letter)))
            return 0;
    const quint32 delays = bigEndianAt(frame, tag + 20) & 0xFF'FFFF;
    return Frame(delays >> 12) + Frame(delays & 0xFFF);
}

/// The frames that the Xing, Info or VBRI header of the stream's first frame states; -1 without one.
/// The bytes begin with the first frame.
Frame framesInInfoFrame(QByteArrayView frame)
{
    const quint32 header = bigEndianAt(frame, 0);
    if ((header & 0xFFE0'0000) != 0xFFE0'0000)
        return -1;
    const quint32 version = header >> 19 & 3;
    const quint32 layer = header >> 17 & 3;
    const bool mono = (header >> 6 & 3) == 3;
    if (version == 1 || layer == 0)
        return -1;
    const bool first = version == 3;
    const Frame samplesPerFrame = layer == 3 ? 384 : layer == 2 || first ? 1152 : 576;
    // The side information of layer III comes first, and its size depends on the version and channels.
    const qsizetype xing = 4 + (first ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const quint32 flags = bigEndianAt(frame, xing + 4);
    if (frame.size() >= xing + 12 && (frame.sliced(xing, 4) == "Xing" || frame.sliced(xing, 4) == "Info")
        && (flags & 1)) {
        // The encoder's own tag follows the fields that the flags announce.
        const qsizetype tag =
            xing + 12 + 4 * (flags >> 1 & 1) + 100 * (flags >> 2 & 1) + 4 * (flags >> 3 & 1);
        return std::max<Frame>(
            Frame(bigEndianAt(frame, xing + 8)) * samplesPerFrame - samplesLeftOut(frame, tag), 0);
    }
    if (frame.size() >= 36 + 18 && frame.sliced(36, 4) == "VBRI")
        return Frame(bigEndianAt(frame, 36 + 14)) * samplesPerFrame;
    return -1;
}

/// What decoding may leave out of the samples that the first frame states: the encoder's delay and
/// padding, and a frame or two that mpg123 skips.
constexpr Frame statedMargin = 4 * 1152;

/// The samples that the stream's first frame says it holds; -1 where it says nothing.
Frame statedFrames(const QString& path)
{
    const CFile file(path);
    QByteArray head(10, '\0');
    qint64 start = 0;
    // A leading ID3 tag of any size, with the footer that version 4 may add.
    if (file.ReadBlockUpTo(head.data(), 0, 10) == 10 && head.startsWith("ID3")) {
        qint64 size = 0;
        for (int index = 6; index < 10; ++index)
            size = size << 7 | (quint8(head[index]) & 0x7F);
        start = 10 + size + ((quint8(head[5]) & 0x10) ? 10 : 0);
    }
    QByteArray frame(4096, '\0');
    frame.resize(file.ReadBlockUpTo(frame.data(), start, frame.size()));
    return framesInInfoFrame(frame);
}

class Mp3Source final : public ZVAudioSource {
public:
    Mp3Source(ChildProcess& tool, const ZVMp3Reader::Header& header, QByteArray firstBytes)
        : tool_(tool)
        , samples_(tool, header.channels, header.rate, std::move(firstBytes))
    {
    }

    DKStreamDescription format() const override { return samples_.format(); }
    double approximatePos() const override { return progress_; }

    Frame retrieveData(AudioBlock block) override
    {
        const QString report = tool_.takeErrorText();
        resyncs_ += int(report.count("Trying to resync"));
        if (resyncs_ > mostResyncs)
            throw ZVError(localized("killed mpg123"));
        progress_ = progressIn(report).value_or(progress_);
        return samples_.retrieveData(block);
    }

private:
    ChildProcess& tool_;
    ToolOutputSource samples_;
    int resyncs_ = 0;
    double progress_ = 0;
};

} // namespace

std::unique_ptr<ChildProcess> ZVMp3Reader::readingTask(const QString& path, bool pipeInput,
                                                       std::function<void()> whileWaiting)
{
    ChildProcess::Options options{
        .program = pluginTool("mpg123", "The tool mpg123 was not found."),
        // The tags are read apart; the tool's own reading of them grows with the square of their count.
        .arguments = {"--verbose", "--no-control", "--float", "-s", "--skip-id3v2", path},
        .pipeInput = pipeInput,
        .pipeOutput = true,
        .whileWaiting = std::move(whileWaiting),
    };
    try {
        return std::make_unique<ChildProcess>(std::move(options));
    } catch (const std::system_error&) {
        throw ZVError(localized("The tool mpg123 could not be launched."));
    }
}

std::optional<ZVMp3Reader::Header> ZVMp3Reader::interpretOutput(const QString& report)
{
    const qsizetype start = report.indexOf("\nMPEG ");
    const qsizetype end = report.indexOf('\n', start + 1);
    if (start < 0 || end < 0)
        return std::nullopt;

    // Such as "1.0 L III cbr128 44100 j-s": version, layer, encoding and bit rate, rate, mode.
    const QStringList fields = report.mid(start + 6, end - start - 6).trimmed().split(' ');
    if (fields.size() < 6)
        throw ZVError(localized("mpg123 reported an error. This is probably not a valid MPEG file."));
    const double rate = fields[4].toDouble();
    if (rate < 1000)
        throw ZVError(localized("The sampling frequency could not be determined from the output of mpg123."));

    Header header{fields[5] == "mono" ? 1 : 2, rate, mp3::storedSettings()};
    header.metadata[meta::codec] =
        QString("MPEG %1 Layer %2").arg(fields[0].toDouble(), 0, 'f', 1).arg(fields[2]);
    header.metadata[mp3::jointStereo] = fields[5] == "j-s";
    const QString& encoding = fields[3];
    header.metadata[mp3::encodingType] = encoding.startsWith("vbr") ? 2 : encoding.startsWith("abr") ? 1 : 0;
    if (const int kilobits = encoding.mid(3).toInt(); kilobits >= 5 && kilobits <= 511)
        header.metadata[meta::bitrate] = QString::number(kilobits);
    header.metadata[mp3::sampleRate] = -2;
    return header;
}

SoundFile ZVMp3Reader::readSoundFromFile(const QString& path, ZVProcessing& task)
{
    task.setCanPause(false);
    const auto tool = readingTask(QFileInfo(path).absoluteFilePath(), false, cancellingWith(task));

    // mpg123 reports the layout before it writes the first sample.
    QByteArray first(61'440, '\0');
    first.resize(tool->read(first.data(), first.size()));
    const auto header = interpretOutput(tool->errorText());
    if (!header)
        throw ZVError(localized("mpg123 reported an error. This is probably not a valid MPEG file."));

    auto source = std::make_shared<Mp3Source>(*tool, *header, first);
    auto sound = SoundData::fromSource(source, {float(header->rate), 4, header->channels}, task);
    if (const int status = tool->wait(); status != 0)
        throw ZVError(localized("mpg123 failed with result %d", status));

    Metadata metadata = header->metadata;
    metadata.insert(mp3::readTags(path));

    // lame may have resampled: markers were placed at the rate of the sound that was saved.
    const double rate = header->rate;
    if (const double original = metadata.value(meta::originalSampleRate).toDouble();
        original >= 1 && std::abs(rate - original) / rate > 0.0001) {
        Markers markers = markersIn(metadata);
        for (ZVMarker& marker : markers)
            marker.position = Frame(double(marker.position) * rate / original);
        setMarkers(metadata, markers);
    }
    if (metadata.value(meta::bitrate).toInt() < 1 && sound.length() > 0) {
        const double seconds = double(sound.length()) / rate;
        metadata[meta::bitrate] =
            QString::number(int(metadata.value(meta::filesize).toDouble() / (seconds * 125)));
    }
    metadata[meta::bitdepth] = 16;
    const Frame stated = statedFrames(path);
    const Frame held = sound.length();
    SoundFile read{{ZVTrack::trackForSound(ZVSound::soundWithData(std::move(sound)))}, metadata};
    if (stated > held + statedMargin)
        read.statedFrames = stated;
    return read;
}
