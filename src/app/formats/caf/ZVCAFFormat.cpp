#include "app/formats/caf/ZVCAFFormat.h"

#include "app/formats/caf/CAFChunks.h"
#include "app/formats/media/MediaSource.h"
#include "app/formats/media/ZVAVFormat.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/codecs/MediaFile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <bit>
#include <optional>

namespace {

constexpr CodecID aac = codec::named("aac ");
constexpr CodecID alac = codec::named("alac");

/// Codec choice and dialog, shared with the movie formats.
const ZVAVFormat& settingsFormat()
{
    static const ZVAVFormat format(
        {ZVCAFFormat::name, {"caf"}, "", "CAF", false, true, {aac, alac, codec::linearPCM}});
    return format;
}

template <typename Number>
void append(QByteArray& bytes, Number number)
{
    char raw[sizeof(Number)];
    qToBigEndian(number, raw);
    bytes.append(raw, sizeof raw);
}

QByteArray bytesOf(const std::vector<std::byte>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

/// An MPEG-4 descriptor: its tag, a length and the body.
QByteArray descriptor(char tag, const QByteArray& body)
{
    return tag + QByteArray(1, char(body.size())) + body;
}

/// The cookie of AAC is an elementary stream descriptor around the codec's setup.
QByteArray aacCookie(const QByteArray& setup, std::int64_t bitRate)
{
    QByteArray config;
    config += char(0x40);
    config += char(0x15);
    config += QByteArray(3, '\0');
    append<quint32>(config, quint32(bitRate));
    append<quint32>(config, quint32(bitRate));
    QByteArray stream;
    append<quint16>(stream, 0);
    stream += '\0';
    stream += descriptor(0x04, config + descriptor(0x05, setup));
    stream += descriptor(0x06, QByteArray(1, '\x02'));
    return QByteArray(4, '\0') + descriptor(0x03, stream);
}

struct Description {
    quint32 flags = 0;
    quint32 bytesPerPacket = 0;
    quint32 framesPerPacket = 0;
    quint32 bitsPerChannel = 0;
};

Description describe(CodecID codec, int channels, int bits, Frame framesPerPacket)
{
    if (codec == aac)
        return {2, 0, quint32(framesPerPacket), 0};
    if (codec == alac)
        return {bits > 16 ? 3u : 1u, 0, quint32(framesPerPacket), 0};
    // Little-endian, and floats at 32 bits.
    const int bytes = bits <= 16 ? 2 : bits <= 24 ? 3 : 4;
    return {bits > 24 ? 3u : 2u, quint32(bytes * channels), 1, quint32(bytes * 8)};
}

class ZVAVCAFWriter final : public ZVSoundFormatWriter {
public:
    using ZVSoundFormatWriter::ZVSoundFormatWriter;

private:
    void startWriteFile(const QString& path, const Metadata& metadata) override
    {
        metadata_ = metadata;
        file_.setFileName(path);
        if (!file_.open(QIODevice::WriteOnly))
            throw ZVError::errorWithCode(EACCES);
    }

    DKStreamDescription blockFormat(const DKStreamDescription& sound) override
    {
        encoding_ = settingsFormat().encodingFor(metadata_, ZVSoundQuality::qualityWithFormat(sound));
        metadata_[meta::originalSampleRate] = sound.sampleRate;
        const double rate = ZVAVFormat::encodableRate(encoding_.codec, sound.sampleRate);
        return DKStreamDescription{rate, std::clamp(sound.channelsPerFrame, 1, 2), SampleType::Float32}
            .native();
    }

    void startWriteData(Frame, const DKStreamDescription& blocks) override
    {
        channels_ = blocks.channelsPerFrame;
        fileRate_ = blocks.sampleRate;
        try {
            encoder_.emplace(EncoderSettings{encoding_.codec, blocks.sampleRate, channels_,
                                             encoding_.bitDepth, encoding_.bitRate},
                             true, [this](const EncodedPacket& packet) {
                                 put(QByteArray(reinterpret_cast<const char*>(packet.bytes.data()),
                                                qsizetype(packet.bytes.size())));
                                 sizes_.push_back(qint64(packet.bytes.size()));
                             });
        } catch (const CodecError& error) {
            throw ZVError(localized("Unspecified error while writing file.") + " (" + error.what() + ")");
        }
        const Description description =
            describe(encoding_.codec, channels_, encoding_.bitDepth, encoder_->framesPerPacket());
        QByteArray desc;
        append<quint64>(desc, std::bit_cast<quint64>(blocks.sampleRate));
        append<quint32>(desc, encoding_.codec);
        append<quint32>(desc, description.flags);
        append<quint32>(desc, description.bytesPerPacket);
        append<quint32>(desc, description.framesPerPacket);
        append<quint32>(desc, quint32(channels_));
        append<quint32>(desc, description.bitsPerChannel);
        QByteArray head("caff\0\x01\0\0", 8);
        head += caf::chunk("desc", desc);
        const QByteArray setup = bytesOf(encoder_->extradata());
        if (encoding_.codec == aac)
            head += caf::chunk("kuki", aacCookie(setup, encoding_.bitRate));
        else if (encoding_.codec == alac && setup.size() >= 36)
            // The cookie is the codec's setup without the atom header that libavcodec puts around it.
            head += caf::chunk("kuki", setup.mid(12, 24));
        put(head);
        dataStart_ = file_.pos();
        // The size is set when the packets are known; the edit count comes first.
        put(caf::chunk("data", QByteArray(4, '\0')));
    }

    void writeBlock(std::span<const std::byte> bytes) override
    {
        try {
            encoder_->write(mediaSource::planarBlock(bytes, channels_, planar_));
        } catch (const CodecError& error) {
            throw ZVError(localized("Unspecified error while writing file.") + " (" + error.what() + ")");
        }
    }

    void endWriteData() override
    {
        try {
            encoder_->finish();
        } catch (const CodecError& error) {
            throw ZVError(localized("Unspecified error while writing file.") + " (" + error.what() + ")");
        }
        const qint64 end = file_.pos();
        QByteArray size;
        append<qint64>(size, end - dataStart_ - 12);
        if (!file_.seek(dataStart_ + 4) || file_.write(size) != size.size() || !file_.seek(end))
            throw ZVError::errorWithCode(EIO);
        if (encoding_.codec != codec::linearPCM) {
            caf::PacketTable table;
            table.packets = qint64(sizes_.size());
            table.validFrames = encoder_->framesWritten();
            table.primingFrames = qint32(encoder_->primingFrames());
            table.remainderFrames = qint32(std::max<qint64>(
                table.packets * encoder_->framesPerPacket() - table.primingFrames - table.validFrames, 0));
            table.sizes = sizes_;
            put(caf::chunk("pakt", caf::packetTableBody(table)));
        }
        put(caf::metadataChunks(metadata_, fileRate_));
        if (!file_.flush())
            throw ZVError::errorWithCode(EIO);
        file_.close();
        if (file_.error() != QFile::NoError)
            throw ZVError::errorWithCode(EIO);
    }

    void endWrite() noexcept override
    {
        encoder_.reset();
        file_.close();
    }

    void put(const QByteArray& bytes)
    {
        if (file_.write(bytes) != bytes.size())
            throw ZVError::errorWithCode(ENOSPC);
    }

    Metadata metadata_;
    QFile file_;
    ZVAVFormat::Encoding encoding_;
    std::optional<MediaEncoder> encoder_;
    std::vector<qint64> sizes_;
    AudioBuffer planar_;
    int channels_ = 2;
    double fileRate_ = 0;
    qint64 dataStart_ = 0;
};

class ZVAVCAFReader final : public ZVSoundFormatReader {
public:
    using ZVSoundFormatReader::ZVSoundFormatReader;

    SoundFile readSoundFromFile(const QString& path, ZVProcessing& task) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw ZVError::errorWithCode(ENOENT);
        const auto chunks = caf::chunksOf(file);
        const caf::Bodies bodies = caf::smallBodies(file, chunks);
        const auto description = bodies.find("desc");
        if (description == bodies.end() || caf::sampleRateOf(description->second) == 0)
            throw ZVError(localized("QuickTime cannot open file"));
        Metadata metadata = caf::readMetadata(bodies);

        std::optional<MediaReader> reader;
        try {
            reader.emplace(QFileInfo(path).absoluteFilePath().toStdString());
        } catch (const CodecError&) {
            throw ZVError(localized("QuickTime cannot open file"));
        }
        // The library counts the priming and the padding as sound.
        if (const auto pakt = bodies.find("pakt"); pakt != bodies.end())
            if (const auto table = caf::readPacketTable(pakt->second))
                reader->trim(table->primingFrames, table->validFrames);

        const ZVAVFormat& names = settingsFormat();
        mediaSource::describe(reader->description(), names.codecKey(), names.bitrateKey(), metadata);
        return mediaSource::readSound(*reader, task, std::move(metadata), reader->description().fileChannels);
    }
};

} // namespace

ZVSoundFormat::Properties ZVCAFFormat::properties() const
{
    return {.canMultiChannel = false, .hasSettings = true, .canEditMetadata = true, .maximalChannels = 2};
}

ZVSoundFormat::Signature ZVCAFFormat::checkSignature(const QByteArray& head) const
{
    if (head.size() < 4)
        return Signature::Unknown;
    return head.startsWith("caff") ? Signature::Matches : Signature::Differs;
}

std::unique_ptr<ZVSoundFormatReader> ZVCAFFormat::reader() const
{
    return std::make_unique<ZVAVCAFReader>(*this);
}

std::unique_ptr<ZVSoundFormatWriter> ZVCAFFormat::writer() const
{
    return std::make_unique<ZVAVCAFWriter>(*this);
}

bool ZVCAFFormat::settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const
{
    return settingsFormat().settingsForMetadata(metadata, quality);
}

QStringList ZVCAFFormat::lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const
{
    // The tags go in an ID3 tag of version 3, not in items.
    QStringList losses = settingsFormat().lossesFor(tracks, metadata);
    for (const QString& loss : cannotRepresentForeignTags(metadata, 0, true))
        losses.removeAll(loss);
    return losses + cannotRepresentForeignTags(metadata, 3, false);
}

bool ZVCAFFormat::copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                                   ZVProcessing& task) const
{
    QFile source(file);
    QFile target(copy);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly))
        return false;
    std::vector<caf::Chunk> chunks;
    try {
        chunks = caf::chunksOf(source);
    } catch (const ZVError&) {
        return false;
    }
    const auto put = [&](const QByteArray& bytes) {
        if (target.write(bytes) != bytes.size())
            throw ZVError::errorWithCode(ENOSPC);
    };
    put(QByteArray("caff\0\x01\0\0", 8));
    // Other programs put their tags before the sound too: those alone are left behind.
    constexpr qint64 piece = 4 * 1024 * 1024;
    double fileRate = 0;
    for (const auto& chunk : chunks) {
        if (caf::isMetadataChunk(chunk.type))
            continue;
        QByteArray header = chunk.type;
        append<qint64>(header, chunk.length);
        put(header);
        if (!source.seek(chunk.start))
            return false;
        for (qint64 done = 0; done < chunk.length;) {
            if (chunk.type == "data" ? task.progressTask(float(done) / float(chunk.length))
                                     : task.cancelled())
                return false;
            const QByteArray bytes = source.read(std::min(piece, chunk.length - done));
            if (bytes.isEmpty())
                return false;
            put(bytes);
            done += bytes.size();
        }
        if (chunk.type == "desc" && source.seek(chunk.start))
            fileRate = caf::sampleRateOf(source.read(std::min<qint64>(chunk.length, 8)));
    }
    put(caf::metadataChunks(metadata, fileRate));
    if (!target.flush())
        throw ZVError::errorWithCode(EIO);
    return true;
}
