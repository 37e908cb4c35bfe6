#include "framework/core/CarriedTags.h"

#include <QtEndian>

#include <optional>

namespace carried {

namespace {

/// In place, since a file may hold many thousands of them.
void appendTo(Metadata& metadata, const char* key, const QVariant& value)
{
    QVariant& entry = metadata[key];
    if (entry.typeId() == QMetaType::QVariantList)
        static_cast<QVariantList*>(entry.data())->append(value);
    else
        entry = entry.toList() << value;
}

} // namespace

const char* nameOf(const char* key)
{
    const auto found =
        std::ranges::find_if(names, [&](const Name& name) { return qstrcmp(name.key, key) == 0; });
    return found == std::end(names) ? nullptr : found->comment;
}

bool describesTheOldEncoding(const QString& name)
{
    return name.compare("iTunSMPB", Qt::CaseInsensitive) == 0
           || name.compare("iTunNORM", Qt::CaseInsensitive) == 0;
}

QString keyFor(const QString& name)
{
    return prefix + name;
}

QString keyIn(const Metadata& metadata, const QString& name)
{
    // Most names come as they stand, and a file may hold many thousands.
    if (const QString exact = keyFor(name); metadata.contains(exact))
        return exact;
    const QLatin1String start(prefix);
    for (auto entry = metadata.lowerBound(start); entry != metadata.end() && entry.key().startsWith(start);
         ++entry)
        if (entry.key().sliced(start.size()).compare(name, Qt::CaseInsensitive) == 0)
            return entry.key();
    return {};
}

void add(Metadata& metadata, const QString& name, const QString& value)
{
    QVariant& entry = metadata[keyFor(name)];
    if (!entry.isValid())
        entry = value;
    else if (entry.typeId() == QMetaType::QStringList)
        static_cast<QStringList*>(entry.data())->append(value);
    else
        entry = entry.toStringList() << value;
}

QStringList values(const Metadata& metadata, const QString& name)
{
    return metadata.value(keyIn(metadata, name)).toStringList();
}

std::vector<std::pair<QString, QString>> comments(const Metadata& metadata)
{
    const QLatin1String start(prefix);
    std::vector<std::pair<QString, QString>> found;
    for (auto entry = metadata.lowerBound(start); entry != metadata.end() && entry.key().startsWith(start);
         ++entry) {
        if (entry.key().size() == start.size())
            continue;
        for (const QString& value : entry.value().toStringList())
            found.emplace_back(entry.key().sliced(start.size()), value);
    }
    return found;
}

Metadata withCommentsInKeys(Metadata metadata)
{
    for (const auto& [comment, key] : names) {
        if (!metadata.value(key).toString().isEmpty())
            continue;
        const QString name = keyIn(metadata, comment);
        if (name.isEmpty())
            continue;
        QStringList rest = metadata.take(name).toStringList();
        if (rest.isEmpty())
            continue;
        metadata[key] = rest.takeFirst();
        if (!rest.isEmpty())
            metadata[name] = rest.size() == 1 ? QVariant(rest[0]) : QVariant(rest);
    }
    return metadata;
}

Metadata withTotalsAndPublisherJoined(Metadata metadata)
{
    // Where the number is a key of ours, or a comment, and where its total is.
    const auto joinTotal = [&](const QString& numberKey, const char* totalName) {
        const QString totalKey = keyIn(metadata, totalName);
        const QString total = metadata.value(totalKey).toStringList().value(0).trimmed();
        const QVariant number = metadata.value(numberKey);
        QStringList numbers = number.toStringList();
        if (total.isEmpty() || numbers.isEmpty() || numbers[0].isEmpty() || numbers[0].contains('/'))
            return;
        numbers[0] += "/" + total;
        metadata[numberKey] = numbers.size() == 1 ? QVariant(numbers[0]) : QVariant(numbers);
        metadata.remove(totalKey);
    };
    joinTotal(meta::track, "TRACKTOTAL");
    if (const QString disc = keyIn(metadata, discNumber); !disc.isEmpty())
        joinTotal(disc, "DISCTOTAL");

    const QString organization = keyIn(metadata, "ORGANIZATION");
    if (organization.isEmpty())
        return metadata;
    QStringList publishers =
        QStringList{metadata.value(meta::publisher).toString()} + values(metadata, nameOf(meta::publisher));
    for (const QString& value : metadata.take(organization).toStringList()) {
        if (publishers.contains(value))
            continue;
        if (metadata.value(meta::publisher).toString().isEmpty())
            metadata[meta::publisher] = value;
        else
            add(metadata, nameOf(meta::publisher), value);
        publishers += value;
    }
    return metadata;
}

std::vector<Picture> otherPictures(const Metadata& metadata)
{
    std::vector<Picture> pictures;
    for (const QVariant& entry : metadata.value(otherPicturesKey).toList()) {
        const QVariantMap map = entry.toMap();
        if (const QByteArray data = map.value("data").toByteArray(); !data.isEmpty())
            pictures.push_back({data, map.value("mimeType").toString(), map.value("kind", 3).toInt(),
                                map.value("description").toString()});
    }
    return pictures;
}

void addOtherPicture(Metadata& metadata, const Picture& picture)
{
    if (picture.data.isEmpty())
        return;
    appendTo(metadata, otherPicturesKey,
             QVariantMap{{"data", picture.data},
                         {"mimeType", picture.mimeType},
                         {"kind", picture.kind},
                         {"description", picture.description}});
}

std::vector<Frame> id3Frames(const Metadata& metadata)
{
    std::vector<Frame> frames;
    for (const QVariant& entry : metadata.value(id3FramesKey).toList()) {
        const QVariantMap map = entry.toMap();
        frames.push_back(
            {map.value("version").toInt(), map.value("id").toByteArray(), map.value("body").toByteArray()});
    }
    return frames;
}

void addID3Frame(Metadata& metadata, const Frame& frame)
{
    appendTo(metadata, id3FramesKey,
             QVariantMap{{"version", frame.version}, {"id", frame.id}, {"body", frame.body}});
}

Chunks waveChunks(const Metadata& metadata)
{
    const QVariantMap map = metadata.value(waveChunksKey).toMap();
    Chunks chunks{map.value("layout").toString(), {}};
    for (const QVariant& entry : map.value("chunks").toList()) {
        const QVariantMap chunk = entry.toMap();
        if (chunk.value("id").toByteArray().size() == 4)
            chunks.chunks.push_back({chunk.value("id").toByteArray(), chunk.value("body").toByteArray(),
                                     chunk.value("held", true).toBool()});
    }
    return chunks;
}

void setWaveChunks(Metadata& metadata, const Chunks& chunks)
{
    if (chunks.chunks.empty())
        return void(metadata.remove(waveChunksKey));
    QVariantList list;
    for (const Chunk& chunk : chunks.chunks)
        list.append(QVariantMap{{"id", chunk.id}, {"body", chunk.body}, {"held", chunk.held}});
    metadata[waveChunksKey] = QVariantMap{{"layout", chunks.layout}, {"chunks", list}};
}

QStringList waveChunkNames(const Metadata& metadata, bool unheldOnly)
{
    QStringList names;
    for (const Chunk& chunk : waveChunks(metadata).chunks)
        if (!unheldOnly || !chunk.held)
            names += QString::fromLatin1(chunk.id).trimmed();
    names.removeDuplicates();
    return names;
}

QByteArrayList mp4Items(const Metadata& metadata)
{
    QByteArrayList items;
    for (const QVariant& entry : metadata.value(mp4ItemsKey).toList())
        if (const QByteArray item = entry.toByteArray(); item.size() >= 8)
            items += item;
    return items;
}

void addMp4Item(Metadata& metadata, const QByteArray& item)
{
    appendTo(metadata, mp4ItemsKey, item);
}

QString mp4ItemName(const QByteArray& item)
{
    return QString::fromLatin1(item.mid(4, 4));
}

namespace {

/// A picture block as FLAC files hold it, bounds-checked.
std::optional<Picture> pictureFromBlock(const QByteArray& block)
{
    qsizetype position = 0;
    const auto number = [&]() -> std::optional<quint32> {
        if (block.size() - position < 4)
            return std::nullopt;
        position += 4;
        return qFromBigEndian<quint32>(block.constData() + position - 4);
    };
    const auto bytes = [&]() -> std::optional<QByteArray> {
        const auto length = number();
        if (!length || *length > quint64(block.size() - position))
            return std::nullopt;
        position += qsizetype(*length);
        return block.mid(position - qsizetype(*length), qsizetype(*length));
    };
    const auto kind = number();
    const auto mimeType = bytes();
    const auto description = bytes();
    for (int field = 0; field < 4; ++field)
        number(); // Width, height, depth and colours, which the image itself tells.
    const auto data = bytes();
    if (!kind || !mimeType || !description || !data || data->isEmpty())
        return std::nullopt;
    return Picture{*data, QString::fromLatin1(*mimeType), int(std::min<quint32>(*kind, 20)),
                   QString::fromUtf8(*description)};
}

} // namespace

Metadata withPicturesFromComments(Metadata metadata)
{
    constexpr auto pictureComment = "METADATA_BLOCK_PICTURE";
    const QString key = keyIn(metadata, pictureComment);
    if (key.isEmpty())
        return metadata;
    QStringList kept;
    for (const QString& value : metadata.take(key).toStringList()) {
        const auto picture = pictureFromBlock(QByteArray::fromBase64(value.toLatin1()));
        if (!picture)
            kept += value;
        else if (picture->kind == 3 && metadata.value(meta::artwork).toByteArray().isEmpty())
            metadata[meta::artwork] = picture->data;
        else
            addOtherPicture(metadata, *picture);
    }
    for (const QString& value : kept)
        add(metadata, pictureComment, value);
    return metadata;
}

} // namespace carried
