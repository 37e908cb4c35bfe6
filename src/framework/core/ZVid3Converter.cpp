#include "framework/core/ZVid3Converter.h"

#include "framework/core/CMark.h"
#include "framework/core/Id3Genres.h"
#include "framework/core/ZVError.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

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

QByteArray writeText(Content content, QString text, int version)
{
    if (text.remove(QChar::Null).isEmpty())
        return {};
    if (content == Content::link)
        return fitsLatin1(text) ? text.toLatin1() : QUrl(text).toEncoded();
    if (content == Content::genre && text.startsWith('('))
        text.prepend('(');

    const Encoding encoding = version == 4 ? utf8 : fitsLatin1(text) ? latin1 : utf16;
    const QByteArray terminator(encoding == utf16 ? 2 : 1, '\0');
    QByteArray body(1, encoding);
    if (content == Content::comment)
        body += "eng" + encodeString({}, encoding) + terminator;
    if (content == Content::userText)
        body += encodeString(producerDescription, encoding) + terminator;
    return body + encodeString(text, encoding);
}

QByteArray writePicture(const QByteArray& image, int version)
{
    if (image.isEmpty())
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForData(image);
    const QByteArray shortName =
        type.name() == "image/jpeg" ? "JPG" : type.preferredSuffix().toUpper().toLatin1();
    const QByteArray format =
        version == 2 ? shortName.leftJustified(3, ' ', true) : type.name().toLatin1() + '\0';
    return QByteArray(1, latin1) + format + frontCover + '\0' + image;
}

/// Empty where there is nothing to write.
QByteArray writeFrame(const FrameKind& kind, const Metadata& metadata, int version)
{
    if (kind.content == Content::ownData)
        return writeOwnData(metadata, version);
    if (kind.content == Content::picture)
        return writePicture(metadata[kind.key].toByteArray(), version);
    return writeText(kind.content, metadata[kind.key].toString(), version);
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
        if (encoding_ == latin1)
            return QString::fromLatin1(takeTerminated());
        if (encoding_ == utf8)
            return decodeText(takeTerminated());

        const QByteArrayView bytes = takeTerminated(2);
        const bool bigEndian =
            bytes.startsWith("\xFE\xFF") || (encoding_ == utf16BigEndian && !bytes.startsWith("\xFF\xFE"));
        return QStringDecoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE)(bytes);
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

Reading readPicture(FieldReader fields, int version)
{
    const QByteArrayView format = version == 2 ? fields.takeBytes(3) : fields.takeTerminated();
    const bool isCover = fields.takeBytes(1).startsWith(frontCover);
    fields.takeString();
    const bool isOnlyALink = format.startsWith("-->");
    return {isOnlyALink || fields.rest().isEmpty() ? QVariant() : fields.rest().toByteArray(), isCover};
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
    return textReading(values.join('/'));
}

} // namespace

QByteArray ZVid3Converter::dataFromTags(const Metadata& metadata, int version)
{
    Cid3Header tag{.version = version == 2 || version == 4 ? version : 3};
    for (const FrameKind& kind : frameKinds)
        if (const QByteArray body = writeFrame(kind, metadata, tag.version); !body.isEmpty())
            tag.frames.push_back({kind.id(tag.version), body});
    return tag.Flatten();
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
    for (const FrameKind& kind : frameKinds) {
        Reading best;
        for (const Cid3Tag& frame : tag.frames) {
            // Any version's name will do, since writers mix up TYER and TDRC.
            if (std::find(kind.ids.begin(), kind.ids.end(), frame.id) == kind.ids.end())
                continue;
            if (kind.content == Content::ownData)
                readOwnData(frame.body, tag.version, metadata);
            else if (const Reading reading = readFrame(kind.content, frame.body, tag.version);
                     reading.value.isValid() && (!best.value.isValid() || reading.preferred > best.preferred))
                best = reading;
        }
        if (best.value.isValid())
            metadata[kind.key] = best.value;
    }
}
