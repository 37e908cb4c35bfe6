#include "plugins/mp3/Mp3Tags.h"

#include "framework/core/CFile.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Cid3Header.h"
#include "framework/core/Id3Genres.h"
#include "framework/core/ZVError.h"
#include "framework/core/ZVid3Converter.h"
#include "platform/system/UserDefaults.h"

namespace mp3 {

namespace {

constexpr int id3v1Bytes = 128;

struct Field {
    const char* key;
    int offset;
    int width;
};

constexpr Field id3v1Fields[] = {
    {meta::title, 3, 30}, {meta::artist, 33, 30},  {meta::album, 63, 30},
    {meta::year, 93, 4},  {meta::comment, 97, 28},
};

QString textOf(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.chop(1);
    const QString text = QString::fromUtf8(bytes);
    return text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : text;
}

Metadata id3v1Tags(QByteArrayView block)
{
    Metadata tags;
    const QString title = textOf(block.sliced(3, 30));
    if (title.isEmpty())
        return tags;
    for (const auto& [key, offset, width] : id3v1Fields) {
        if (const QString text = textOf(block.sliced(offset, width)); !text.isEmpty() || key == meta::year)
            tags[key] = text;
    }
    // Version 1.1 keeps the track in the comment's last byte, behind a zero.
    if (block[125] == '\0' && block[126] != '\0')
        tags[meta::track] = QString::number(quint8(block[126]));
    if (const QString genre = id3GenreName(quint8(block[127])); !genre.isEmpty())
        tags[meta::genre] = genre;
    return tags;
}

} // namespace

Metadata storedSettings()
{
    return defaults().value(settingsKey).toMap();
}

Metadata readTags(const QString& path, TagLayout* layout)
{
    const CFile file(path);
    TagLayout found{.fileBytes = file.GetEOF()};
    Metadata tags{{meta::filesize, found.fileBytes}};

    QByteArray head(Cid3Header::headerBytes, '\0');
    head.resize(file.ReadBlockUpTo(head.data(), 0, head.size()));
    found.id3v2Bytes = std::min(Cid3Header::TagSize(head), found.fileBytes);
    found.id3v2Overruns = Cid3Header::TagSize(head) > found.fileBytes;

    if (found.fileBytes - found.id3v2Bytes >= id3v1Bytes) {
        QByteArray block(id3v1Bytes, '\0');
        file.ReadBlockUpTo(block.data(), found.fileBytes - id3v1Bytes, id3v1Bytes);
        if (block.startsWith("TAG")) {
            found.hasId3v1 = true;
            tags.insert(id3v1Tags(block));
            tags[tagVersion] = "id3v1";
        }
    }
    if (found.id3v2Bytes > 0) {
        QByteArray tag(found.id3v2Bytes, '\0');
        tag.resize(file.ReadBlockUpTo(tag.data(), 0, tag.size()));
        tags.insert(ZVid3Converter::tagsFromRawData(tag));
        tags[tagVersion] = QString("id3v2.%1").arg(int(head[3]));
    }
    if (layout)
        *layout = found;
    return tags;
}

QString tagVersionFor(const Metadata& metadata)
{
    const QString version = metadata.value(tagVersion, "id3v2.3").toString();
    const bool needsId3v2 = !markersIn(metadata).empty() || metadata.contains(meta::artwork);
    return id3v2Version(version) == 0 && needsId3v2 ? "id3v2.3" : version;
}

int id3v2Version(const QString& tagVersion)
{
    const QStringList parts = tagVersion.split('.');
    return parts.value(0) == "id3v2" ? std::clamp(parts.value(1).toInt(), 2, 4) : 0;
}

void replaceHead(CStream& file, qint64 oldBytes, const QByteArray& head)
{
    constexpr qint64 pieceBytes = 512'000;
    const qint64 shift = head.size() - oldBytes;
    QByteArray piece(pieceBytes, '\0');
    // From the end, so that each piece is read before anything is written over it.
    for (qint64 position = file.GetEOF(); position > oldBytes;) {
        const qint64 count = std::min(pieceBytes, position - oldBytes);
        position -= count;
        if (file.ReadBlockUpTo(piece.data(), position, count) != count)
            throw ZVError::errorWithCode(EIO);
        file.WriteBlock(piece.constData(), position + shift, count);
    }
    file.WriteBlock(head.constData(), 0, head.size());
}

QByteArray id3v1Block(const Metadata& metadata)
{
    QByteArray block(id3v1Bytes, '\0');
    block.replace(0, 3, "TAG");
    for (const auto& [key, offset, width] : id3v1Fields) {
        const QByteArray text = metadata.value(key).toString().toLatin1().left(width);
        block.replace(offset, text.size(), text);
    }
    if (const int track = metadata.value(meta::track).toString().section('/', 0, 0).toInt();
        track > 0 && track < 256)
        block[126] = char(track);
    const int genre = id3GenreNumber(metadata.value(meta::genre).toString());
    block[127] = char(genre >= 0 && genre < 255 ? genre : 255);
    return block;
}

bool id3v1HoldsEveryTag(const Metadata& metadata)
{
    const auto heldOrEmpty = [&](const char* key) {
        return key == meta::track || key == meta::genre
               || std::ranges::any_of(id3v1Fields, [&](const Field& field) { return field.key == key; })
               || metadata.value(key).toString().isEmpty();
    };
    return std::ranges::all_of(meta::textTags, heldOrEmpty) && carried::comments(metadata).empty()
           && carried::otherPictures(metadata).empty() && carried::id3Frames(metadata).empty()
           && carried::mp4Items(metadata).empty();
}

} // namespace mp3
