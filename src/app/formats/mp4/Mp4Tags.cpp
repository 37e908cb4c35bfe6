#include "app/formats/mp4/Mp4Tags.h"

#include "framework/core/CarriedTags.h"
#include "framework/core/Id3Genres.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <optional>

namespace {

struct Item {
    const char* atom;
    const char* key;
};

// The text items, in the order in which they are written.
constexpr Item textItems[] = {
    {"\xA9nam", meta::title},
    {"\xA9"
     "ART",
     meta::artist},
    {"\xA9"
     "alb",
     meta::album},
    {"aART", meta::albumArtist},
    {"\xA9wrt", meta::composer},
    {"\xA9"
     "con",
     meta::conductor},
    {"\xA9prd", meta::producer},
    {"\xA9pub", meta::publisher},
    {"\xA9"
     "day",
     meta::year},
    {"\xA9"
     "cmt",
     meta::comment},
    {"desc", meta::description},
    {"\xA9lyr", meta::lyrics},
    {"cprt", meta::copyright},
};

constexpr const char* userGenre = "\xA9gen";

/// Text items that hold comments of those names.
constexpr Item namedItems[] = {
    {"\xA9grp", "GROUPING"}, {"sonm", "TITLESORT"},       {"soar", "ARTISTSORT"},
    {"soal", "ALBUMSORT"},   {"soaa", "ALBUMARTISTSORT"}, {"soco", "COMPOSERSORT"},
};
// An item of a name of its own, beneath this owner, holds what has no atom: "----" with "mean", "name"
// and "data" inside.
constexpr const char* freeForm = "----";
constexpr auto freeFormOwner = "com.apple.iTunes";

constexpr quint32 typeImplicit = 0;
constexpr quint32 typeText = 1;
constexpr quint32 typeJPEG = 13;
constexpr quint32 typePNG = 14;
constexpr quint32 typeInteger = 21;

QByteArray atomName(const char* name)
{
    return QByteArray(name, 4);
}

QByteArray atom(const QByteArray& name, const QByteArray& body)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(quint32(body.size() + 8), bytes.data());
    return bytes + name + body;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray be16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray dataAtom(quint32 type, const QByteArray& payload)
{
    return atom("data", be32(type) + be32(0) + payload);
}

QByteArray dataItem(const char* name, quint32 type, const QByteArray& payload)
{
    return atom(atomName(name), dataAtom(type, payload));
}

/// One item with a data atom for each value.
QByteArray textItem(const QByteArray& name, const QStringList& values)
{
    QByteArray data;
    for (const QString& value : values)
        if (!value.isEmpty())
            data += dataAtom(typeText, value.toUtf8());
    return data.isEmpty() ? QByteArray() : atom(name, data);
}

QByteArray freeFormItem(const QString& name, const QStringList& values)
{
    const QByteArray data = textItem(atomName(freeForm), values);
    if (data.isEmpty())
        return {};
    return atom(atomName(freeForm), atom("mean", be32(0) + freeFormOwner)
                                        + atom("name", be32(0) + name.toUtf8()) + data.sliced(8));
}

bool hasTextItem(const char* key)
{
    return std::ranges::any_of(textItems, [&](const Item& item) { return qstrcmp(item.key, key) == 0; });
}

/// Whether an item's meaning is kept under keys or comments of ours.
bool isKnownItem(const QByteArray& name)
{
    const auto is = [&](const Item& item) { return name == atomName(item.atom); };
    return std::ranges::any_of(textItems, is) || std::ranges::any_of(namedItems, is)
           || std::ranges::any_of(std::initializer_list<const char*>{userGenre, "gnre", "tmpo", "trkn",
                                                                     "disk", freeForm, "covr"},
                                  [&](const char* atom) { return name == atomName(atom); });
}

/// One atom inside a range of bytes, bounds-checked.
struct Atom {
    QByteArray name;
    qsizetype start = 0;
    qsizetype bodyStart = 0;
    qsizetype end = 0;
};

std::optional<Atom> atomAt(const QByteArray& bytes, qsizetype position, qsizetype end)
{
    if (end - position < 8)
        return std::nullopt;
    quint64 size = qFromBigEndian<quint32>(bytes.constData() + position);
    qsizetype header = 8;
    if (size == 1) {
        if (end - position < 16)
            return std::nullopt;
        size = qFromBigEndian<quint64>(bytes.constData() + position + 8);
        header = 16;
    } else if (size == 0) {
        size = quint64(end - position);
    }
    if (size < quint64(header) || size > quint64(end - position))
        return std::nullopt;
    return Atom{bytes.mid(position + 4, 4), position, position + header, position + qsizetype(size)};
}

std::optional<Atom> child(const QByteArray& bytes, qsizetype start, qsizetype end, const char* name)
{
    for (auto found = atomAt(bytes, start, end); found; found = atomAt(bytes, found->end, end))
        if (found->name == atomName(name))
            return found;
    return std::nullopt;
}

/// Players take covers in PNG or JPEG only: any other picture goes in as PNG, and what is no picture
/// not at all.
QByteArray coverItem(const QByteArray& cover)
{
    if (cover.isEmpty() || cover.startsWith("\x89PNG\r\n") || cover.startsWith("\xFF\xD8\xFF"))
        return cover;
    const QImage image = QImage::fromData(cover);
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return png;
}

QString trackText(const QByteArray& payload)
{
    if (payload.size() < 6)
        return {};
    const int number = qFromBigEndian<quint16>(payload.constData() + 2);
    const int total = qFromBigEndian<quint16>(payload.constData() + 4);
    if (total != 0)
        return QString("%1 / %2").arg(number).arg(total);
    return number != 0 ? QString::number(number) : QString();
}

QByteArray trackBytes(const QString& text)
{
    const QStringList parts = text.split('/');
    const auto number = quint16(parts.value(0).trimmed().toInt());
    const auto total = quint16(parts.size() > 1 ? parts.value(1).trimmed().toInt() : 0);
    return be16(0) + be16(number) + be16(total) + be16(0);
}

/// The last top-level movie atom of a file, found by its headers alone, since the media before it may
/// be large: its place in the file and its bytes.
struct Movie {
    qint64 start = 0;
    QByteArray bytes;
};

std::optional<Movie> movieIn(QFile& file)
{
    const qint64 size = file.size();
    std::optional<qint64> start;
    qint64 end = 0;
    for (qint64 position = 0; size - position >= 8;) {
        if (!file.seek(position))
            break;
        const QByteArray header = file.read(16);
        if (header.size() < 8)
            break;
        quint64 length = qFromBigEndian<quint32>(header.constData());
        quint64 headerSize = 8;
        if (length == 1) {
            if (header.size() < 16)
                break;
            length = qFromBigEndian<quint64>(header.constData() + 8);
            headerSize = 16;
        } else if (length == 0) {
            length = quint64(size - position);
        }
        if (length < headerSize || length > quint64(size - position))
            break;
        if (header.mid(4, 4) == "moov") {
            start = position;
            end = position + qint64(length);
        }
        position += qint64(length);
    }
    if (!start || !file.seek(*start))
        return std::nullopt;
    Movie movie{*start, file.read(end - *start)};
    if (movie.bytes.size() != end - *start)
        return std::nullopt;
    return movie;
}

} // namespace

namespace mp4Tags {

QByteArray itemList(const Metadata& original)
{
    const Metadata metadata = carried::withTotalsAndPublisherJoined(
        carried::withCommentsInKeys(carried::withPicturesFromComments(original)));
    QStringList written;
    const auto valuesOf = [&](const char* key) {
        QStringList values{metadata.value(key).toString()};
        if (const char* name = carried::nameOf(key)) {
            values += carried::values(metadata, name);
            written += name;
        }
        values.removeAll(QString());
        return values;
    };
    QByteArray items;
    for (const auto& [name, key] : textItems)
        items += textItem(atomName(name), valuesOf(key));
    // A genre of the ID3 list goes by its number, as players show it in their own language.
    if (const QString genre = metadata.value(meta::genre).toString(); !genre.isEmpty()) {
        if (const int number = id3GenreNumber(genre); number >= 0)
            items += dataItem("gnre", typeImplicit, be16(quint16(number + 1)));
        else
            items += dataItem(userGenre, typeText, genre.toUtf8());
    }
    if (const QString beats = metadata.value(meta::beats).toString(); !beats.isEmpty())
        items += dataItem("tmpo", typeInteger, be16(quint16(qRound(beats.toDouble()))));
    if (const QString track = metadata.value(meta::track).toString(); !track.isEmpty())
        items += dataItem("trkn", typeImplicit, trackBytes(track));
    if (const QString disc = carried::values(metadata, carried::discNumber).value(0); !disc.isEmpty()) {
        items += dataItem("disk", typeImplicit, trackBytes(disc).first(6));
        written += carried::discNumber;
    }
    for (const auto& [atomText, name] : namedItems) {
        items += textItem(atomName(atomText), carried::values(metadata, name));
        written += name;
    }
    // Keys without an atom of their own, and every other comment, go by name.
    for (const auto& [name, key] : carried::names)
        if (!hasTextItem(key) && qstrcmp(key, meta::genre) != 0 && qstrcmp(key, meta::track) != 0
            && !written.contains(name))
            items += freeFormItem(name, valuesOf(key));
    QString previous;
    for (const auto& [name, value] : carried::comments(metadata)) {
        if (name.compare(previous, Qt::CaseInsensitive) != 0 && !written.contains(name, Qt::CaseInsensitive))
            items += freeFormItem(name, carried::values(metadata, name));
        previous = name;
    }
    QByteArrayList pictures{metadata.value(meta::artwork).toByteArray()};
    for (const carried::Picture& picture : carried::otherPictures(metadata))
        pictures += picture.data;
    QByteArray covers;
    for (const QByteArray& picture : pictures)
        if (const QByteArray cover = coverItem(picture); !cover.isEmpty())
            covers += dataAtom(cover.startsWith("\x89PNG") ? typePNG : typeJPEG, cover);
    if (!covers.isEmpty())
        items += atom("covr", covers);
    for (const QByteArray& item : carried::mp4Items(metadata))
        items += item;
    return atom("ilst", items);
}

bool holdsEveryPicture(const Metadata& original)
{
    const Metadata metadata = carried::withPicturesFromComments(original);
    const QByteArray artwork = metadata.value(meta::artwork).toByteArray();
    const auto others = carried::otherPictures(metadata);
    return (artwork.isEmpty() || !coverItem(artwork).isEmpty())
           && std::ranges::all_of(
               others, [](const carried::Picture& picture) { return !coverItem(picture.data).isEmpty(); });
}

Metadata parseItemList(const QByteArray& list)
{
    Metadata metadata;
    bool predefinedGenre = false;
    const auto ilst = atomAt(list, 0, list.size());
    if (!ilst || ilst->name != "ilst")
        return metadata;
    for (auto item = atomAt(list, ilst->bodyStart, ilst->end); item;
         item = atomAt(list, item->end, ilst->end)) {
        QByteArrayList payloads;
        QString freeFormName;
        for (auto part = atomAt(list, item->bodyStart, item->end); part;
             part = atomAt(list, part->end, item->end)) {
            if (part->end - part->bodyStart < 4)
                continue;
            const QByteArray body = list.mid(part->bodyStart + 4, part->end - part->bodyStart - 4);
            if (part->name == "data" && body.size() >= 4)
                payloads += body.sliced(4);
            else if (part->name == "name")
                freeFormName = QString::fromUtf8(body);
        }
        if (!isKnownItem(item->name) || (item->name == freeForm && freeFormName.isEmpty())) {
            // Kept as it stands, for the formats that hold such items.
            carried::addMp4Item(metadata, list.mid(item->start, item->end - item->start));
            continue;
        }
        if (payloads.isEmpty())
            continue;
        const QByteArray& payload = payloads[0];
        for (const auto& [name, key] : textItems) {
            if (item->name != atomName(name))
                continue;
            metadata.insert(key, QString::fromUtf8(payload));
            // Further values travel beside the first.
            const char* comment = carried::nameOf(key);
            for (const QByteArray& more : payloads.sliced(1))
                carried::add(metadata, comment ? comment : QString::fromLatin1(name),
                             QString::fromUtf8(more));
        }
        for (const auto& [atomText, name] : namedItems)
            if (item->name == atomName(atomText))
                for (const QByteArray& value : payloads)
                    carried::add(metadata, name, QString::fromUtf8(value));
        if (item->name == atomName(userGenre) && !predefinedGenre)
            metadata.insert(meta::genre, QString::fromUtf8(payload));
        if (item->name == "gnre" && payload.size() == 2) {
            predefinedGenre = true;
            const QString name = id3GenreName(qFromBigEndian<quint16>(payload.constData()) - 1);
            if (name.isEmpty())
                metadata.remove(meta::genre);
            else
                metadata.insert(meta::genre, name);
        } else if (item->name == "tmpo" && payload.size() >= 2)
            metadata.insert(meta::beats, QString::number(qFromBigEndian<quint16>(payload.constData())));
        else if (item->name == "trkn" && !trackText(payload).isEmpty())
            metadata.insert(meta::track, trackText(payload));
        else if (item->name == "disk" && !trackText(payload + QByteArray(2, '\0')).isEmpty())
            carried::add(metadata, carried::discNumber, trackText(payload + QByteArray(2, '\0')));
        else if (item->name == freeForm && !carried::describesTheOldEncoding(freeFormName)) {
            for (const QByteArray& value : payloads)
                carried::add(metadata, freeFormName, QString::fromUtf8(value));
        } else if (item->name == "covr") {
            for (const QByteArray& cover : payloads) {
                if (cover.isEmpty())
                    continue;
                if (!metadata.contains(meta::artwork))
                    metadata.insert(meta::artwork, cover);
                else
                    carried::addOtherPicture(
                        metadata, {cover, cover.startsWith("\x89PNG") ? "image/png" : "image/jpeg"});
            }
        }
    }
    return metadata;
}

namespace {

/// The file's item list, or nothing.
QByteArray itemListIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ZVError::errorWithCode(ENOENT);
    const auto movie = movieIn(file);
    if (!movie)
        return {};
    const QByteArray& bytes = movie->bytes;
    const auto moov = atomAt(bytes, 0, bytes.size());
    if (!moov)
        return {};
    const auto udta = child(bytes, moov->bodyStart, moov->end, "udta");
    if (!udta)
        return {};
    const auto meta = child(bytes, udta->bodyStart, udta->end, "meta");
    // The item atom is a full box: a version and flags come first.
    if (!meta || meta->end - meta->bodyStart < 4)
        return {};
    const auto ilst = child(bytes, meta->bodyStart + 4, meta->end, "ilst");
    return ilst ? bytes.mid(ilst->start, ilst->end - ilst->start) : QByteArray();
}

} // namespace

Metadata read(const QString& path)
{
    const QByteArray list = itemListIn(path);
    return list.isEmpty() ? Metadata{} : parseItemList(list);
}

QByteArrayList encodingItems(const QString& path)
{
    const QByteArray list = itemListIn(path);
    QByteArrayList items;
    const auto ilst = atomAt(list, 0, list.size());
    if (!ilst)
        return items;
    for (auto item = atomAt(list, ilst->bodyStart, ilst->end); item;
         item = atomAt(list, item->end, ilst->end)) {
        const auto name =
            item->name == freeForm ? child(list, item->bodyStart, item->end, "name") : std::nullopt;
        // A full box: a version and flags come before the name.
        if (name && name->end - name->bodyStart >= 4
            && carried::describesTheOldEncoding(
                QString::fromUtf8(list.mid(name->bodyStart + 4, name->end - name->bodyStart - 4))))
            items += list.mid(item->start, item->end - item->start);
    }
    return items;
}

void write(const QString& path, const Metadata& metadata)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw ZVError::errorWithCode(EACCES);
    const auto movie = movieIn(file);
    const QByteArray bytes = movie ? movie->bytes : QByteArray();
    const auto moov = atomAt(bytes, 0, bytes.size());
    if (!movie || !moov || movie->start + bytes.size() != file.size())
        throw ZVError(localized("Unspecified error while writing file."));

    // Everything of the movie stays but the old tags.
    QByteArray body = bytes.mid(moov->bodyStart, moov->end - moov->bodyStart);
    QByteArray kept;
    QByteArray userData;
    for (auto part = atomAt(body, 0, body.size()); part; part = atomAt(body, part->end, body.size())) {
        const QByteArray whole = body.mid(part->start, part->end - part->start);
        if (part->name != "udta") {
            kept += whole;
            continue;
        }
        for (auto inner = atomAt(body, part->bodyStart, part->end); inner;
             inner = atomAt(body, inner->end, part->end))
            if (inner->name != "meta")
                userData += body.mid(inner->start, inner->end - inner->start);
    }
    const QByteArray handler = atom("hdlr", be32(0) + be32(0) + "mdir" + "appl" + be32(0) + be32(0) + '\0');
    userData += atom("meta", be32(0) + handler + itemList(metadata));
    const QByteArray newMovie = atom("moov", kept + atom("udta", userData));

    if (!file.resize(movie->start) || !file.seek(movie->start) || file.write(newMovie) != newMovie.size()
        || !file.flush())
        throw ZVError::errorWithCode(EIO);
}

} // namespace mp4Tags
