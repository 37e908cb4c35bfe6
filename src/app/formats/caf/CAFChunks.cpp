#include "app/formats/caf/CAFChunks.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/core/ZVid3Converter.h"

#include <QtEndian>

#include <bit>

namespace {

struct CAFKey {
    const char* key;
    const char* name;
};

constexpr CAFKey infoKeys[] = {
    {meta::album, "album"},         {meta::artist, "artist"},     {meta::beats, "tempo"},
    {meta::comment, "comments"},    {meta::composer, "composer"}, {meta::conductor, "conductor"},
    {meta::copyright, "copyright"}, {meta::genre, "genre"},       {meta::title, "title"},
    {meta::track, "track number"},  {meta::year, "year"},
};

template <typename Number>
void append(QByteArray& bytes, Number number)
{
    char raw[sizeof(Number)];
    qToBigEndian(number, raw);
    bytes.append(raw, sizeof raw);
}

void appendString(QByteArray& bytes, const QString& text)
{
    bytes += text.toUtf8();
    bytes += '\0';
}

/// Reads numbers and strings inside one chunk's body; any read past it throws.
class Reader {
public:
    explicit Reader(QByteArrayView body)
        : body_(body)
    {
    }

    template <typename Number>
    Number read()
    {
        need(sizeof(Number));
        const auto number = qFromBigEndian<Number>(body_.data() + position_);
        position_ += sizeof(Number);
        return number;
    }
    quint16 readLittle16()
    {
        need(2);
        const auto number = qFromLittleEndian<quint16>(body_.data() + position_);
        position_ += 2;
        return number;
    }
    QString readString()
    {
        const qsizetype end = body_.indexOf('\0', position_);
        if (end < 0)
            throw std::out_of_range("string");
        QString text = QString::fromUtf8(body_.sliced(position_, end - position_));
        position_ = end + 1;
        return text;
    }
    qsizetype remaining() const { return body_.size() - position_; }

private:
    void need(qsizetype count) const
    {
        if (remaining() < count)
            throw std::out_of_range("chunk");
    }

    QByteArrayView body_;
    qsizetype position_ = 0;
};

QByteArrayView bodyOf(const caf::Bodies& bodies, const char* type)
{
    const auto found = bodies.find(QByteArray(type));
    return found == bodies.end() ? QByteArrayView() : QByteArrayView(found->second);
}

} // namespace

namespace caf {

QByteArray chunk(const char* type, const QByteArray& body)
{
    QByteArray bytes(type, 4);
    append<qint64>(bytes, body.size());
    return bytes + body;
}

std::vector<Chunk> chunksOf(QIODevice& file)
{
    if (!file.seek(0) || !file.read(8).startsWith("caff"))
        throw ZVError(localized("QuickTime cannot open file"));
    std::vector<Chunk> chunks;
    qint64 position = 8;
    while (file.size() - position >= 12) {
        if (!file.seek(position))
            break;
        const QByteArray header = file.read(12);
        if (header.size() < 12)
            break;
        const QByteArray type = header.left(4);
        qint64 length = qFromBigEndian<qint64>(header.constData() + 4);
        const qint64 start = position + 12;
        const qint64 left = file.size() - start;
        if (length == -1 && type == "data")
            length = left;
        if (length < 0 || length > left)
            break;
        chunks.push_back({type, start, length});
        position = start + length;
    }
    return chunks;
}

Bodies smallBodies(QIODevice& file, const std::vector<Chunk>& chunks)
{
    Bodies bodies;
    for (const auto& chunk : chunks)
        if (chunk.type != "data" && !bodies.contains(chunk.type) && file.seek(chunk.start))
            bodies[chunk.type] = file.read(chunk.length);
    return bodies;
}

QByteArray packetTableBody(const PacketTable& table)
{
    QByteArray body;
    append<qint64>(body, table.packets);
    append<qint64>(body, table.validFrames);
    append<qint32>(body, table.primingFrames);
    append<qint32>(body, table.remainderFrames);
    for (qint64 size : table.sizes) {
        // Seven bits a byte, the highest first; all but the last byte have the top bit set.
        char groups[10];
        int count = 0;
        do {
            groups[count++] = char(size & 0x7f);
            size >>= 7;
        } while (size > 0);
        while (count-- > 0)
            body += char(groups[count] | (count > 0 ? 0x80 : 0));
    }
    return body;
}

std::optional<PacketTable> readPacketTable(QByteArrayView body)
{
    try {
        Reader reader(body);
        PacketTable table;
        table.packets = reader.read<qint64>();
        table.validFrames = reader.read<qint64>();
        table.primingFrames = reader.read<qint32>();
        table.remainderFrames = reader.read<qint32>();
        if (table.packets < 0 || table.validFrames < 0 || table.primingFrames < 0)
            return std::nullopt;
        return table;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

bool isMetadataChunk(const QByteArray& type)
{
    for (const char* name : {"APIC", "info", "mark", "regn", "strg", "CLST", "ID3 "})
        if (type == name)
            return true;
    return false;
}

double sampleRateOf(QByteArrayView description)
{
    if (description.size() < 8)
        return 0;
    const double rate = std::bit_cast<double>(qFromBigEndian<quint64>(description.data()));
    // A rate past what a 32-bit count of frames per second holds is no sound's, but a damaged header.
    return qIsFinite(rate) && rate >= 1 && rate <= double(1u << 31) ? rate : 0;
}

QByteArray metadataChunks(const Metadata& metadata, double fileRate)
{
    QByteArray info;
    quint32 entries = 0;
    for (const auto& [key, name] : infoKeys)
        if (const QString value = metadata.value(key).toString(); !value.isEmpty()) {
            appendString(info, name);
            appendString(info, value);
            ++entries;
        }
    appendString(info, "encoding application");
    appendString(info, "Korvane Vell");
    QByteArray count;
    append<quint32>(count, entries + 1);
    QByteArray chunks = chunk("info", count + info);

    if (const Markers markers = markersAtRate(metadata, fileRate); !markers.empty()) {
        QByteArray marks;
        QByteArray colours;
        QByteArray table;
        QByteArray strings;
        const auto markerCount = quint32(markers.size());
        append<quint32>(marks, 0);
        append<quint32>(marks, markerCount);
        append<quint32>(colours, markerCount);
        append<quint32>(table, markerCount);
        quint32 id = 0;
        for (const auto& marker : markers) {
            ++id;
            append<quint32>(marks, 0);
            append<quint64>(marks, std::bit_cast<quint64>(double(marker.position)));
            append<quint32>(marks, id);
            append<quint32>(marks, 0);
            append<quint32>(marks, 0xFFFFFFFF);
            append<quint32>(marks, 0);
            // The colours are in little-endian order, unlike all else in the file.
            char colour[2];
            qToLittleEndian<quint16>(quint16(marker.colorIndex), colour);
            colours.append(colour, 2);
            append<quint32>(table, id);
            append<qint64>(table, strings.size());
            appendString(strings, marker.name);
        }
        chunks += chunk("mark", marks) + chunk("CLST", colours) + chunk("strg", table + strings);
    }
    Metadata tags = metadata;
    tags.remove(meta::markerList);
    // The markers are in the file's frames, so no other rate is kept.
    tags.remove(meta::originalSampleRate);
    return chunks + chunk("ID3 ", ZVid3Converter::dataFromTags(tags));
}

Metadata readMetadata(const Bodies& bodies)
{
    Metadata metadata;
    if (const auto tag = bodyOf(bodies, "ID3 "); !tag.isEmpty())
        metadata.insert(ZVid3Converter::tagsFromRawData(tag.toByteArray()));
    try {
        Reader info(bodyOf(bodies, "info"));
        const quint32 entries = info.remaining() >= 4 ? info.read<quint32>() : 0;
        for (quint32 index = 0; index < entries && info.remaining() > 0; ++index) {
            const QString name = info.readString();
            const QString value = info.readString();
            for (const auto& [key, cafName] : infoKeys)
                if (name == cafName)
                    metadata.insert(key, value);
        }
    } catch (const std::out_of_range&) {
        // What came before the damage stays.
    }

    try {
        Reader strg(bodyOf(bodies, "strg"));
        if (strg.remaining() == 0)
            return metadata;
        const quint32 count = strg.read<quint32>();
        // Each entry takes 12 bytes, so a count beyond the chunk is damage.
        if (qint64(count) * 12 > strg.remaining())
            return metadata;
        std::vector<quint32> ids;
        for (quint32 index = 0; index < count; ++index) {
            ids.push_back(strg.read<quint32>());
            strg.read<qint64>();
        }
        std::map<quint32, QString> names;
        for (const quint32 id : ids)
            names[id] = strg.readString();

        std::vector<int> colours;
        if (const auto clst = bodyOf(bodies, "CLST"); clst.size() >= 4) {
            Reader reader(clst);
            const quint32 colourCount =
                std::min<quint32>(reader.read<quint32>(), quint32(reader.remaining() / 2));
            for (quint32 index = 0; index < colourCount; ++index)
                colours.push_back(reader.readLittle16());
        }

        Reader mark(bodyOf(bodies, "mark"));
        if (mark.remaining() == 0)
            return metadata;
        mark.read<quint32>();
        const quint32 markerCount = mark.read<quint32>();
        if (qint64(markerCount) * 28 > mark.remaining())
            return metadata;
        Markers markers;
        for (quint32 index = 0; index < markerCount; ++index) {
            mark.read<quint32>();
            const double position = std::bit_cast<double>(mark.read<quint64>());
            const quint32 id = mark.read<quint32>();
            mark.read<quint64>();
            mark.read<quint32>();
            const auto name = names.find(id);
            if (name == names.end() || !(position >= 0 && position < 9e18))
                continue;
            ZVMarker marker{Frame(position), name->second};
            // An index past the known colours stays, to be written back as it came; it shows the first.
            if (colours.size() >= markerCount)
                marker.colorIndex = colours[index];
            markers.push_back(marker);
        }
        if (!markers.empty())
            setMarkers(metadata, markers);
    } catch (const std::out_of_range&) {
        // A damaged marker table gives no markers.
    }
    return metadata;
}

} // namespace caf
