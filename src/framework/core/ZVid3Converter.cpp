#include "framework/core/ZVid3Converter.h"

#include "framework/core/CMark.h"
#include "framework/core/CarriedTags.h"
#include "framework/core/Id3Genres.h"
#include "framework/core/ZVError.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <optional>

namespace {

enum class Content { text, genre, comment, userText, link, picture, ownData };

struct FrameKind {
    /// In the versions 2, 3 and 4.
    std::array<const char*, 3> ids;
    const char* key;
    Content content = Content::text;

    const char* id(int version) const { return ids[std::size_t(version - 2)]; }
};

constexpr FrameKind frameKinds[] = {
    {{"TT2", "TIT2", "TIT2"}, meta::title},
    {{"TP1", "TPE1", "TPE1"}, meta::artist},
    {{"TAL", "TALB", "TALB"}, meta::album},
    {{"TP2", "TPE2", "TPE2"}, meta::albumArtist},
    {{"TP3", "TPE3", "TPE3"}, meta::conductor},
    {{"TCM", "TCOM", "TCOM"}, meta::composer},
    {{"TYE", "TYER", "TDRC"}, meta::year},
    {{"TRK", "TRCK", "TRCK"}, meta::track},
    {{"TCO", "TCON", "TCON"}, meta::genre, Content::genre},
    {{"COM", "COMM", "COMM"}, meta::comment, Content::comment},
    {{"TT3", "TIT3", "TIT3"}, meta::description},
    {{"ULT", "USLT", "USLT"}, meta::lyrics, Content::comment},
    {{"TCR", "TCOP", "TCOP"}, meta::copyright},
    {{"TPB", "TPUB", "TPUB"}, meta::publisher},
    {{"TRC", "TSRC", "TSRC"}, meta::isrc},
    {{"WFD", "WFED", "WFED"}, meta::podcastURL, Content::link},
    {{"TXX", "TXXX", "TXXX"}, meta::producer, Content::userText},
    {{"PIC", "APIC", "APIC"}, meta::artwork, Content::picture},
    // Version 2 has no private frame, so an encapsulated object stands in.
    {{"GEO", "PRIV", "PRIV"}, nullptr, Content::ownData},
};

// Frames for what travels as comments.
constexpr std::array<const char*, 3> userTextIds{"TXX", "TXXX", "TXXX"};

/// A text frame that holds a comment of that name; "" where a version has none.
struct NamedFrame {
    std::array<const char*, 3> ids;
    const char* name;
};

constexpr NamedFrame namedFrames[] = {
    {{"TPA", "TPOS", "TPOS"}, carried::discNumber},
    {{"TT1", "TIT1", "TIT1"}, "GROUPING"},
    {{"TST", "TSOT", "TSOT"}, "TITLESORT"},
    {{"TSP", "TSOP", "TSOP"}, "ARTISTSORT"},
    {{"TSA", "TSOA", "TSOA"}, "ALBUMSORT"},
    {{"TS2", "TSO2", "TSO2"}, "ALBUMARTISTSORT"},
    {{"TSC", "TSOC", "TSOC"}, "COMPOSERSORT"},
    {{"TXT", "TEXT", "TEXT"}, "LYRICIST"},
    {{"TOA", "TOPE", "TOPE"}, "ORIGINALARTIST"},
    {{"TP4", "TPE4", "TPE4"}, "REMIXER"},
    {{"TEN", "TENC", "TENC"}, "ENCODEDBY"},
    {{"TKE", "TKEY", "TKEY"}, "KEY"},
    {{"TLA", "TLAN", "TLAN"}, "LANGUAGE"},
    {{"TMT", "TMED", "TMED"}, "MEDIA"},
    {{"TCP", "TCMP", "TCMP"}, "COMPILATION"},
    {{"", "", "TMOO"}, "MOOD"},
    {{"", "", "TSST"}, "DISCSUBTITLE"},
};
// Day and month, "DDMM", beside the year of versions 2 and 3, which hold no whole date.
constexpr std::array<const char*, 3> dayIds{"TDA", "TDAT", "TDAT"};

enum Encoding : char { latin1, utf16, utf16BigEndian, utf8 };

constexpr auto producerDescription = "PRODUCER";

constexpr char frontCover = 3;
constexpr quint8 ownDataVersion = 1;

// The program's own data: a version byte, then the chunks "rate" and "mark".

QByteArray ownDataPrefix(int version)
{
    const QByteArray owner = QByteArray("com.Brindlecor.Korvane") + '\0';
    return version == 2 ? QByteArray(1, latin1) + "application/octet-stream" + '\0' + '\0' + owner : owner;
}

QByteArray writeOwnData(const Metadata& metadata, int version)
{
    CIOHandle stream;
    stream.SetStringType(CStream::StringType::terminated);
    if (metadata.contains(meta::originalSampleRate)) {
        stream.StartWriteChunk("rate");
        stream << metadata[meta::originalSampleRate].toDouble();
        stream.FinishWriteChunk();
    }
    if (const Markers markers = markersIn(metadata); !markers.empty()) {
        stream.StartWriteChunk("mark");
        for (const ZVMarker& marker : markers)
            stream << qint64(marker.position) << CMark::Item2Color(marker.colorIndex + 1) << marker.name;
        stream.FinishWriteChunk();
    }
    return stream.GetEOF() == 0 ? QByteArray()
                                : ownDataPrefix(version) + char(ownDataVersion) + stream.GetDatas();
}

void readOwnData(const QByteArray& body, int version, Metadata& metadata)
try {
    const QByteArray prefix = ownDataPrefix(version) + char(ownDataVersion);
    if (!body.startsWith(prefix))
        return;

    CIOHandle stream(body.sliced(prefix.size()));
    stream.SetStringType(CStream::StringType::terminated);
    stream.OpenChunkList();
    if (stream.OpenFirstChunk("rate"))
        if (const double rate = stream.Read<double>(); rate >= 1 && qIsFinite(rate))
            metadata[meta::originalSampleRate] = rate;

    if (const auto chunk = stream.OpenFirstChunk("mark")) {
        Markers markers;
        while (stream.GetMarker() < chunk->end()) {
            ZVMarker& marker = markers.emplace_back();
            marker.position = stream.Read<qint64>();
            marker.colorIndex = CMark::Color2Item(stream.Read<qint16>()) - 1;
            stream >> marker.name;
        }
        setMarkers(metadata, markers);
    }
} catch (const ZVError&) {
    // Damage here is no reason to refuse the sound or its other tags.
}

// Writing

bool fitsLatin1(const QString& text)
{
    return std::ranges::all_of(text, [](QChar character) { return character.unicode() < 256; });
}

QByteArray encodeString(const QString& text, Encoding encoding)
{
    if (encoding == utf16)
        return "\xFF\xFE" + QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text));
    return encoding == utf8 ? text.toUtf8() : text.toLatin1();
}

/// Several values are kept apart by terminators, as version 4 has it and as readers take them in version
/// 3 too; version 2 joins them by "/".
QByteArray writeText(Content content, QStringList values, int version, const QString& description = {})
{
    for (QString& value : values)
        value.remove(QChar::Null);
    values.removeAll(QString());
    if (values.isEmpty())
        return {};
    if (version == 2 && values.size() > 1)
        values = QStringList{values.join('/')};
    if (content == Content::link)
        return fitsLatin1(values[0]) ? values[0].toLatin1() : QUrl(values[0]).toEncoded();
    if (content == Content::genre)
        for (QString& value : values)
            if (value.startsWith('('))
                value.prepend('(');

    const bool latin = std::ranges::all_of(values, fitsLatin1) && fitsLatin1(description);
    const Encoding encoding = version == 4 ? utf8 : latin ? latin1 : utf16;
    const QByteArray terminator(encoding == utf16 ? 2 : 1, '\0');
    QByteArray body(1, encoding);
    if (content == Content::comment)
        body += "eng" + encodeString({}, encoding) + terminator;
    if (content == Content::userText)
        body += encodeString(description.isEmpty() ? QString(producerDescription) : description, encoding)
                + terminator;
    for (qsizetype index = 0; index < values.size(); ++index)
        body += (index > 0 ? terminator : QByteArray()) + encodeString(values[index], encoding);
    return body;
}

QByteArray writePicture(const QByteArray& image, int version, char kind = frontCover, QString mimeType = {},
                        const QString& description = {})
{
    if (image.isEmpty())
        return {};
    const QMimeDatabase types;
    const QMimeType type =
        mimeType.isEmpty() ? types.mimeTypeForData(image) : types.mimeTypeForName(mimeType);
    if (mimeType.isEmpty())
        mimeType = type.name();
    const QByteArray shortName =
        mimeType == "image/jpeg" ? "JPG" : type.preferredSuffix().toUpper().toLatin1();
    const QByteArray format =
        version == 2 ? shortName.leftJustified(3, ' ', true) : mimeType.toLatin1() + '\0';
    const Encoding encoding = fitsLatin1(description) ? latin1 : version == 4 ? utf8 : utf16;
    return QByteArray(1, encoding) + format + kind + encodeString(description, encoding)
           + QByteArray(encoding == utf16 ? 2 : 1, '\0') + image;
}

/// The pictures beside the artwork. Their descriptions differ, as frames of a kind must.
void writeOtherPictures(Cid3Header& tag, const Metadata& metadata)
{
    QStringList descriptions{QString()};
    const char* id = std::ranges::find(frameKinds, Content::picture, [](const FrameKind& kind) {
                         return kind.content;
                     })->id(tag.version);
    for (const carried::Picture& picture : carried::otherPictures(metadata)) {
        QString description = picture.description;
        for (int number = 2; descriptions.contains(description); ++number)
            description = QString("%1 (%2)").arg(picture.description).arg(number);
        descriptions += description;
        tag.frames.push_back(
            {id, writePicture(picture.data, tag.version, char(std::clamp(picture.kind, 0, 20)),
                              picture.mimeType, description)});
    }
}

/// Empty where there is nothing to write.
QByteArray writeFrame(const FrameKind& kind, const Metadata& metadata, int version)
{
    if (kind.content == Content::ownData)
        return writeOwnData(metadata, version);
    if (kind.content == Content::picture)
        return writePicture(metadata[kind.key].toByteArray(), version);
    QStringList values{metadata[kind.key].toString()};
    if (kind.content == Content::text)
        if (const char* name = carried::nameOf(kind.key))
            values += carried::values(metadata, name);
    if (kind.key == meta::year && version < 4) {
        static const QRegularExpression date(R"(^(\d{4})-(\d{2})-(\d{2}))");
        if (const auto match = date.match(values[0]); match.hasMatch())
            values[0] = match.captured(1);
    }
    return writeText(kind.content, values, version);
}

/// Whether further values of a comment of that name join those of a text frame.
bool joinsAFrame(const QString& name)
{
    return std::ranges::any_of(carried::names, [&](const carried::Name& usual) {
        return name.compare(QLatin1String(usual.comment), Qt::CaseInsensitive) == 0
               && std::ranges::any_of(frameKinds, [&](const FrameKind& kind) {
                      return kind.content == Content::text && qstrcmp(kind.key, usual.key) == 0;
                  });
    });
}

/// The frames of what travels as comments: the day of a date that the year frame cannot hold, the text
/// frames that have a comment's name, and the rest as texts of the user's.
void writeCommentFrames(Cid3Header& tag, const Metadata& metadata)
{
    const auto id = [&](const std::array<const char*, 3>& ids) { return ids[std::size_t(tag.version - 2)]; };
    if (tag.version < 4) {
        static const QRegularExpression date(R"(^\d{4}-(\d{2})-(\d{2}))");
        if (const auto match = date.match(metadata.value(meta::year).toString()); match.hasMatch())
            tag.frames.push_back(
                {id(dayIds), writeText(Content::text, {match.captured(2) + match.captured(1)}, tag.version)});
    }
    QString previous;
    for (const auto& comment : carried::comments(metadata)) {
        const QString& name = comment.first;
        if (name == previous)
            continue; // All its values went with the first.
        previous = name;
        const QStringList values = carried::values(metadata, name);
        const auto named = std::ranges::find_if(namedFrames, [&](const NamedFrame& frame) {
            return *id(frame.ids) && name.compare(QLatin1String(frame.name), Qt::CaseInsensitive) == 0;
        });
        if (named != std::end(namedFrames))
            tag.frames.push_back({id(named->ids), writeText(Content::text, values, tag.version)});
        else if (!joinsAFrame(name))
            tag.frames.push_back({id(userTextIds), writeText(Content::userText, values, tag.version, name)});
    }
}

// Frames that no key holds

bool isAnyOf(const QByteArray& id, std::initializer_list<const char*> ids)
{
    return std::ranges::any_of(ids, [&](const char* other) { return id == other; });
}

std::optional<QByteArray> inVersion3Encoding(const carried::Frame& frame);

/// The frame's body in a tag of that version, or none where it cannot go there. Versions 3 and 4 share
/// most frames, but version 3 knows no UTF-8 and neither knows the frames that the other one brought or
/// dropped.
std::optional<QByteArray> bodyInVersion(const carried::Frame& frame, int version)
{
    if (frame.version == version)
        return frame.body;
    if (frame.version < 3 || version < 3)
        return std::nullopt;
    if (isAnyOf(frame.id, {"TDEN", "TDOR", "TDRC", "TDRL", "TDTG", "TIPL", "TMCL", "TMOO", "TPRO",
                           "TSOA", "TSOP", "TSOT", "TSST", "ASPI", "EQU2", "RVA2", "SEEK", "SIGN",
                           "TDAT", "TIME", "TORY", "TRDA", "TSIZ", "TYER", "IPLS", "EQUA", "RVAD"}))
        return std::nullopt;
    const bool beginsWithEncoding =
        frame.id.startsWith('T') || frame.id.startsWith("W")
        || isAnyOf(frame.id, {"COMM", "USLT", "APIC", "GEOB", "SYLT", "USER", "OWNE", "COMR"});
    const bool plainW = frame.id.startsWith('W') && frame.id != "WXXX";
    if (version == 4 || !beginsWithEncoding || plainW || frame.body.isEmpty() || uchar(frame.body[0]) < 2)
        return frame.body;
    return inVersion3Encoding(frame);
}

bool fitsVersion(const carried::Frame& frame, int version)
{
    return bodyInVersion(frame, version).has_value();
}

// Reading

/// Takes the fields of a frame that begins with its encoding. Past the end they are empty.
class FieldReader {
public:
    explicit FieldReader(QByteArrayView body)
        : rest_(body)
    {
        const QByteArrayView first = takeBytes(1);
        if (!first.isEmpty() && uchar(first[0]) <= utf8)
            encoding_ = Encoding(first[0]);
        else
            rest_ = {};
    }

    QByteArrayView rest() const { return rest_; }

    QByteArrayView takeBytes(qsizetype count)
    {
        const QByteArrayView bytes = rest_.first(std::min(count, rest_.size()));
        rest_ = rest_.sliced(bytes.size());
        return bytes;
    }

    QByteArrayView takeTerminated(qsizetype unitBytes = 1)
    {
        qsizetype length = 0;
        while (length + unitBytes <= rest_.size() && (rest_[length] || rest_[length + unitBytes - 1]))
            length += unitBytes;
        return takeBytes(length + unitBytes).first(length);
    }

    QString takeString()
    {
        // A byte-order mark gives a text in UTF-16 away, whatever encoding the frame claims.
        const bool marked = rest_.startsWith("\xFF\xFE") || rest_.startsWith("\xFE\xFF");
        if (encoding_ == latin1 && !marked)
            return QString::fromLatin1(takeTerminated());
        if (encoding_ == utf8 && !marked)
            return decodeText(takeTerminated());

        const QByteArrayView bytes = takeTerminated(2);
        const bool bigEndian =
            bytes.startsWith("\xFE\xFF") || (encoding_ == utf16BigEndian && !bytes.startsWith("\xFF\xFE"));
        QString text = QStringDecoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE)(bytes);
        // Some writers repeat the mark, and an empty text may be nothing else.
        while (text.startsWith(QChar::ByteOrderMark))
            text.remove(0, 1);
        return text;
    }

    QStringList takeStrings()
    {
        QStringList strings;
        while (!rest_.isEmpty())
            if (const QString string = takeString(); !string.isEmpty())
                strings.append(string);
        return strings;
    }

private:
    QByteArrayView rest_;
    Encoding encoding_ = latin1;
};

/// A text, comment, lyrics or link frame of version 4 in the encodings that version 3 knows; none for
/// other frames.
std::optional<QByteArray> inVersion3Encoding(const carried::Frame& frame)
{
    FieldReader fields(frame.body);
    const bool described = isAnyOf(frame.id, {"COMM", "USLT"});
    const QByteArray language = described ? fields.takeBytes(3).toByteArray() : QByteArray();
    QStringList strings;
    std::optional<QByteArray> link;
    if (described)
        strings = {fields.takeString(), fields.takeString()};
    else if (frame.id == "WXXX") {
        strings = {fields.takeString()};
        link = fields.rest().toByteArray();
    } else if (frame.id == "TXXX") // The description may be empty, the values not.
        strings = QStringList{fields.takeString()} + fields.takeStrings();
    else if (frame.id.startsWith('T'))
        strings = fields.takeStrings();
    else
        return std::nullopt;
    const Encoding encoding = std::ranges::all_of(strings, fitsLatin1) ? latin1 : utf16;
    const QByteArray terminator(encoding == utf16 ? 2 : 1, '\0');
    QByteArray body = QByteArray(1, encoding) + language;
    for (qsizetype index = 0; index < strings.size(); ++index)
        body += (index > 0 ? terminator : QByteArray()) + encodeString(strings[index], encoding);
    return link ? body + terminator + *link : body;
}

/// A genre may be "Rock", "17", "(17)" or "(17)Rock"; "((" begins a text with a bracket of its own.
QString genreName(const QString& text)
{
    static const QRegularExpression numbered(R"(^(?|(\d{1,3})|\((\d{1,3})\)(?:\(\d{1,3}\))*(.*))$)");
    const auto match = numbered.match(text);
    QString name = match.captured(2);
    if (name.isEmpty() && match.hasMatch())
        name = id3GenreName(match.captured(1).toInt());
    if (name.isEmpty())
        name = text;
    return name.startsWith("((") ? name.sliced(1) : name;
}

struct Reading {
    QVariant value;
    /// Of several frames of a kind, the first preferred one counts, or else the first.
    bool preferred = true;
};

Reading textReading(const QString& text, bool preferred = true)
{
    return {text.isEmpty() ? QVariant() : text, preferred};
}

std::optional<carried::Picture> pictureIn(FieldReader fields, int version)
{
    const QByteArrayView format = version == 2 ? fields.takeBytes(3) : fields.takeTerminated();
    const QByteArrayView kind = fields.takeBytes(1);
    const QString description = fields.takeString();
    if (format.startsWith("-->") || fields.rest().isEmpty())
        return std::nullopt; // Only a link.
    QString mimeType = QString::fromLatin1(format).trimmed().toLower();
    if (version == 2)
        mimeType = QMimeDatabase().mimeTypeForData(fields.rest().toByteArray()).name();
    return carried::Picture{fields.rest().toByteArray(), mimeType, kind.isEmpty() ? 0 : int(kind[0]),
                            description};
}

Reading readPicture(FieldReader fields, int version)
{
    const auto picture = pictureIn(fields, version);
    return {picture ? QVariant(picture->data) : QVariant(), picture && picture->kind == frontCover};
}

Reading readFrame(Content content, const QByteArray& body, int version)
{
    FieldReader fields(body);
    switch (content) {
    case Content::picture: return readPicture(fields, version);
    case Content::comment: {
        fields.takeBytes(3);
        const QString description = fields.takeString();
        // Players keep figures of their own in comments with such descriptions.
        return description.startsWith("iTun") ? Reading()
                                              : textReading(fields.takeString(), description.isEmpty());
    }
    case Content::userText:
        if (fields.takeString().toUpper() != producerDescription)
            return {};
        break;
    case Content::link:
        // Some writers begin a link with an encoding, as they do a text.
        return textReading(fields.rest().isEmpty() ? QString::fromLatin1(body.constData())
                                                   : fields.takeString());
    default: break;
    }

    QStringList values = fields.takeStrings();
    if (content == Content::genre)
        std::ranges::transform(values, values.begin(), genreName);
    if (content == Content::text && values.size() > 1)
        return {values, true};
    return textReading(values.join('/'));
}

/// Of a frame of the user's texts, its description and its values.
std::pair<QString, QStringList> readUserText(const QByteArray& body)
{
    FieldReader fields(body);
    QString description = fields.takeString();
    return {description, fields.takeStrings()};
}

/// Reads what travels as comments: the day of a year, the text frames that have a comment's name, and
/// the texts of the user's other than the producer.
void readCommentFrames(Metadata& metadata, const Cid3Header& tag)
{
    const auto is = [](const Cid3Tag& frame, const std::array<const char*, 3>& ids) {
        return std::find(ids.begin(), ids.end(), frame.id) != ids.end();
    };
    for (const Cid3Tag& frame : tag.frames) {
        if (is(frame, userTextIds)) {
            const auto [description, values] = readUserText(frame.body);
            if (!description.isEmpty() && description.toUpper() != producerDescription)
                for (const QString& value : values)
                    carried::add(metadata, description, value);
        } else if (const auto named = std::ranges::find_if(
                       namedFrames, [&](const NamedFrame& kind) { return is(frame, kind.ids); });
                   named != std::end(namedFrames)) {
            for (const QString& value : FieldReader(frame.body).takeStrings())
                carried::add(metadata, named->name, value);
        } else if (is(frame, dayIds)) {
            static const QRegularExpression year(R"(^\d{4}$)");
            const QString day = FieldReader(frame.body).takeString();
            if (const QString known = metadata.value(meta::year).toString();
                year.match(known).hasMatch() && day.size() == 4
                && std::ranges::all_of(day, [](QChar c) { return c.isDigit(); }))
                metadata[meta::year] = known + "-" + day.sliced(2) + "-" + day.first(2);
        }
    }
}

} // namespace

QByteArray ZVid3Converter::dataFromTags(const Metadata& metadata, int version)
{
    Cid3Header tag{.version = version == 2 || version == 4 ? version : 3};
    const Metadata tags = carried::withTotalsAndPublisherJoined(
        carried::withCommentsInKeys(carried::withPicturesFromComments(metadata)));
    for (const FrameKind& kind : frameKinds)
        if (const QByteArray body = writeFrame(kind, tags, tag.version); !body.isEmpty())
            tag.frames.push_back({kind.id(tag.version), body});
    writeCommentFrames(tag, tags);
    writeOtherPictures(tag, tags);
    for (const carried::Frame& frame : carried::id3Frames(tags))
        if (const auto body = bodyInVersion(frame, tag.version))
            tag.frames.push_back({frame.id, *body});
    std::erase_if(tag.frames, [](const Cid3Tag& frame) { return frame.body.isEmpty(); });
    return tag.Flatten();
}

QStringList ZVid3Converter::framesLostIn(const Metadata& metadata, int version)
{
    QStringList names;
    for (const carried::Frame& frame : carried::id3Frames(metadata)) {
        if (version >= 2 && fitsVersion(frame, version))
            continue;
        QString name = QString::fromLatin1(frame.id);
        FieldReader fields(frame.body);
        if (isAnyOf(frame.id, {"COMM", "USLT", "COM", "ULT"}))
            fields.takeBytes(3);
        if (isAnyOf(frame.id, {"COMM", "USLT", "COM", "ULT", "TXXX", "TXX", "WXXX", "WXX"}))
            if (const QString description = fields.takeString(); !description.isEmpty())
                name += QString(" (%1)").arg(description);
        names += name;
    }
    return names;
}

Metadata ZVid3Converter::tagsFromRawData(const QByteArray& tag)
{
    CIOHandle stream(tag);
    Cid3Header header;
    header.ParseFromStream(stream);

    Metadata metadata;
    extractMetadata(metadata, header);
    return metadata;
}

void ZVid3Converter::extractMetadata(Metadata& metadata, const Cid3Header& tag)
{
    metadata.remove(carried::id3FramesKey);
    const auto keep = [&](const Cid3Tag& frame) {
        carried::addID3Frame(metadata, {tag.version, frame.id, frame.body});
    };
    const auto isKnown = [&](const Cid3Tag& frame) {
        const auto in = [&](const std::array<const char*, 3>& ids) {
            return std::ranges::any_of(ids, [&](const char* id) { return *id && frame.id == id; });
        };
        return std::ranges::any_of(frameKinds, [&](const FrameKind& kind) { return in(kind.ids); })
               || std::ranges::any_of(namedFrames, [&](const NamedFrame& kind) { return in(kind.ids); })
               || in(dayIds);
    };
    for (const Cid3Tag& frame : tag.frames)
        if (!isKnown(frame))
            keep(frame);
    for (const FrameKind& kind : frameKinds) {
        Reading best;
        const Cid3Tag* bestFrame = nullptr;
        for (const Cid3Tag& frame : tag.frames) {
            // Any version's name will do, since writers mix up TYER and TDRC.
            if (std::find(kind.ids.begin(), kind.ids.end(), frame.id) == kind.ids.end())
                continue;
            if (kind.content == Content::ownData) {
                if (!frame.body.startsWith(ownDataPrefix(tag.version)))
                    keep(frame); // Another program's.
                readOwnData(frame.body, tag.version, metadata);
            } else if (kind.content == Content::userText && readUserText(frame.body).first.isEmpty())
                keep(frame);
            else if (const Reading reading = readFrame(kind.content, frame.body, tag.version);
                     reading.value.isValid()
                     && (!best.value.isValid() || reading.preferred > best.preferred)) {
                best = reading;
                bestFrame = &frame;
            }
        }
        // Comments and lyrics other than the one shown, such as those with descriptions, stay as they are.
        if (kind.content == Content::comment)
            for (const Cid3Tag& frame : tag.frames)
                if (&frame != bestFrame
                    && std::find(kind.ids.begin(), kind.ids.end(), frame.id) != kind.ids.end()) {
                    FieldReader fields(frame.body);
                    fields.takeBytes(3);
                    if (!carried::describesTheOldEncoding(fields.takeString()))
                        keep(frame);
                }
        if (kind.content == Content::picture)
            for (const Cid3Tag& frame : tag.frames)
                if (&frame != bestFrame
                    && std::find(kind.ids.begin(), kind.ids.end(), frame.id) != kind.ids.end())
                    if (const auto picture = pictureIn(FieldReader(frame.body), tag.version))
                        carried::addOtherPicture(metadata, *picture);
        const bool text = kind.content == Content::text && bestFrame;
        if (best.value.typeId() == QMetaType::QStringList || text) {
            // The first of several values is the key's; the rest travel beside it. Some writers give
            // each value a frame of its own.
            QStringList values = best.value.toStringList();
            if (text)
                for (const Cid3Tag& frame : tag.frames)
                    if (&frame != bestFrame && frame.id == bestFrame->id)
                        values += FieldReader(frame.body).takeStrings();
            metadata[kind.key] = values.takeFirst();
            const char* name = carried::nameOf(kind.key);
            for (const QString& value : values)
                carried::add(metadata, name ? name : kind.id(4), value);
        } else if (best.value.isValid()) {
            metadata[kind.key] = best.value;
        }
    }
    readCommentFrames(metadata, tag);
}
