#include "plugins/opus/ZVOpusReader.h"

#include "framework/core/CFile.h"
#include "framework/core/Strings.h"
#include "framework/model/SoundData.h"
#include "plugins/opus/ZVOpusFormat.h"
#include "plugins/shared/CTagHeader.h"
#include "plugins/shared/PluginTools.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <ogg/ogg.h>

namespace {

constexpr qint64 readBytes = 65'536;
/// Opus counts time at this rate, whatever the rate of the sound.
constexpr double granuleRate = 48000;

[[noreturn]] void notOpus()
{
    throw ZVError(localized("Not an Opus file"));
}

/// The first two packets of the first logical stream.
std::vector<QByteArray> headerPackets(const CFile& file)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streaming = false;
    std::vector<QByteArray> packets;
    qint64 position = 0;
    while (packets.size() < 2 && position < file.GetEOF() && position < 16 * readBytes) {
        char* buffer = ogg_sync_buffer(&sync, readBytes);
        const qint64 count = file.ReadBlockUpTo(buffer, position, readBytes);
        position += count;
        ogg_sync_wrote(&sync, long(count));
        ogg_page page;
        while (packets.size() < 2 && ogg_sync_pageout(&sync, &page) == 1) {
            if (!streaming) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                streaming = true;
            }
            if (ogg_page_serialno(&page) != stream.serialno)
                continue;
            ogg_stream_pagein(&stream, &page);
            ogg_packet packet;
            while (packets.size() < 2 && ogg_stream_packetout(&stream, &packet) == 1)
                packets.emplace_back(reinterpret_cast<const char*>(packet.packet), qsizetype(packet.bytes));
        }
    }
    if (streaming)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return packets;
}

/// The granule position of the file's last page.
qint64 lastGranule(const CFile& file)
{
    const qint64 start = std::max<qint64>(0, file.GetEOF() - readBytes);
    QByteArray tail(file.GetEOF() - start, '\0');
    tail.resize(file.ReadBlockUpTo(tail.data(), start, tail.size()));
    const qsizetype page = tail.lastIndexOf("OggS");
    return page >= 0 && tail.size() - page >= 14 ? qFromLittleEndian<qint64>(tail.constData() + page + 6) : 0;
}

} // namespace

ZVOpusReader::Description ZVOpusReader::describe(const QString& path)
{
    const CFile file(path);
    const auto packets = headerPackets(file);
    if (packets.size() < 2 || !packets[0].startsWith("OpusHead") || packets[0].size() < 19
        || !packets[1].startsWith("OpusTags"))
        notOpus();
    const QByteArray& head = packets[0];

    Description description;
    description.channels = quint8(head[9]);
    const auto preSkip = qFromLittleEndian<quint16>(head.constData() + 10);
    if (const auto rate = qFromLittleEndian<quint32>(head.constData() + 12); rate >= 8000 && rate <= 192000)
        description.rate = rate;
    description.seconds = std::max<double>(0, double(lastGranule(file) - preSkip) / granuleRate);

    const CTagHeader tags = CTagHeader::fromPacket(QByteArrayView(packets[1]).sliced(8));
    Metadata& metadata = description.metadata;
    CTagHeader::extractMetadata(tags, opus::commentKeys(), metadata);
    // Beside a COMMENT, as the writer leaves them when there is a description of its own, the
    // description is no comment.
    if (QStringList comments = carried::values(metadata, "COMMENT"); !comments.isEmpty()) {
        metadata.remove(carried::keyIn(metadata, "COMMENT"));
        if (metadata.contains(meta::comment))
            metadata[meta::description] = metadata.value(meta::comment);
        metadata[meta::comment] = comments.takeFirst();
        for (const QString& comment : comments)
            carried::add(metadata, "COMMENT", comment);
    }
    int kilobits = 0;
    if (const CTag* options = tags.SearchTag("encoder_options")) {
        static const QRegularExpression bitrate("--bitrate\\s+(\\d+)");
        kilobits = bitrate.match(options->value).captured(1).toInt();
    }
    if (kilobits <= 0 && description.seconds > 0) {
        const double average = double(file.GetEOF()) * 8 / description.seconds / 1000;
        kilobits = average > 6 ? int(average) : 128;
    }
    metadata[meta::bitrate] = kilobits > 0 ? kilobits : 128;
    metadata[meta::codec] = "Ogg Opus";
    return description;
}

SoundFile ZVOpusReader::readSoundFromFile(const QString& path, ZVProcessing& task)
{
    task.setCanPause(false);
    Description description = describe(path);
    if (description.channels < 1)
        notOpus();

    ChildProcess::Options options{
        .program = pluginTool("opusdec", "The Opus decoder was not found."),
        .arguments = {"--float", QFileInfo(path).absoluteFilePath(), "-"},
        .pipeOutput = true,
        .whileWaiting = cancellingWith(task),
    };
    std::unique_ptr<ChildProcess> tool;
    try {
        tool = std::make_unique<ChildProcess>(std::move(options));
    } catch (const std::system_error&) {
        throw ZVError(localized("The Opus decoder could not be launched."));
    }

    auto source = std::make_shared<ToolOutputSource>(*tool, description.channels, description.rate);
    const double expectedBytes = description.seconds * description.rate * 4 * description.channels;
    source->setProgress([&, samples = source.get()] {
        return expectedBytes > 0 ? std::min(1.0, double(samples->bytesRead()) / expectedBytes) : 0.0;
    });
    auto sound = SoundData::fromSource(source, {float(description.rate), 4, description.channels}, task);
    if (const int status = tool->wait(); status != 0)
        throw ZVError(localized("The Opus decoder failed with result %d", status));

    description.metadata[meta::bitdepth] = 16;
    description.metadata[opus::encodingType] = 1;
    return {{ZVTrack::trackForSound(std::move(sound))}, description.metadata};
}
