#include "framework/core/Cid3Header.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"

namespace {

// Flags of the tag
constexpr int tagUnsynchronised = 0x80;
constexpr int tagExtended = 0x40;
constexpr int tagHasFooter = 0x10;

/// Most sizes keep the top bit of every byte clear, so as not to look like the start of MPEG audio.
enum BitsPerByte { syncSafe = 7, plain = 8 };

struct FrameLayout {
    int idBytes;
    int sizeBytes;
    int flagBytes;
    BitsPerByte sizeBits;

    // Masks for the second flag byte
    int unreadable = 0;
    int grouped = 0;
    int unsynchronised = 0;
    int lengthIndicated = 0;

    int headerBytes() const { return idBytes + sizeBytes + flagBytes; }
};

FrameLayout layoutOf(int version)
{
    if (version == 2)
        return {3, 3, 0, plain};
    if (version == 3)
        return {4, 4, 2, plain, 0xC0, 0x20};
    return {4, 4, 2, syncSafe, 0x0C, 0x40, 0x02, 0x01};
}

qint64 readSize(QByteArrayView field, BitsPerByte bits)
{
    qint64 size = 0;
    for (const uchar byte : field)
        size = size << bits | (byte & ((1 << bits) - 1));
    return size;
}

QByteArray sizeField(qint64 size, int bytes, BitsPerByte bits)
{
    if (size >> (bytes * bits))
        throw ZVError(localized("The artwork or the tags are too large for this kind of ID3 tag."));
    QByteArray field;
    while (bytes-- > 0)
        field += char(size >> (bytes * bits) & ((1 << bits) - 1));
    return field;
}

QByteArray resynchronised(QByteArray bytes)
{
    return bytes.replace(QByteArrayView("\xFF\0", 2), "\xFF");
}

bool beginsWithFrame(QByteArrayView bytes, const FrameLayout& layout)
{
    const auto suitsID = [](char byte) {
        return (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
    };
    return bytes.size() >= layout.headerBytes() && std::ranges::all_of(bytes.first(3), suitsID);
}

/// Some writers of version 4 use plain sizes. Only what follows the frame gives them away.
qint64 frameSize(QByteArrayView frame, const FrameLayout& layout)
{
    const QByteArrayView field = frame.sliced(layout.idBytes, layout.sizeBytes);
    const QByteArrayView content = frame.sliced(layout.headerBytes());
    const auto endsWell = [&](qint64 size) {
        if (size > content.size())
            return false;
        const QByteArrayView rest = content.sliced(size);
        if (beginsWithFrame(rest, layout))
            return readSize(rest.sliced(layout.idBytes, layout.sizeBytes), layout.sizeBits) < rest.size();
        return std::ranges::all_of(rest, [](char byte) { return byte == 0; });
    };

    const qint64 size = readSize(field, layout.sizeBits);
    const qint64 plainSize = readSize(field, plain);
    return size != plainSize && !endsWell(size) && endsWell(plainSize) ? plainSize : size;
}

std::vector<Cid3Tag> parseFrames(QByteArrayView bytes, const FrameLayout& layout, bool allUnsynchronised)
{
    std::vector<Cid3Tag> frames;
    while (beginsWithFrame(bytes, layout)) {
        const qint64 size = frameSize(bytes, layout);
        if (size > bytes.size() - layout.headerBytes())
            break;

        const int flags = uchar(bytes[layout.headerBytes() - 1]);
        QByteArray body = bytes.sliced(layout.headerBytes(), size).toByteArray();
        if (allUnsynchronised || flags & layout.unsynchronised)
            body = resynchronised(std::move(body));
        body.remove(0, (flags & layout.grouped ? 1 : 0) + (flags & layout.lengthIndicated ? 4 : 0));

        if (!body.isEmpty() && !(flags & layout.unreadable))
            frames.push_back({bytes.first(layout.idBytes).toByteArray(), body});
        bytes = bytes.sliced(layout.headerBytes() + size);
    }
    return frames;
}

qint64 extendedHeaderSize(const QByteArray& body, int version)
{
    // In version 2 the flag means a compression that was never defined, so nothing can be read.
    if (version == 2)
        return body.size();
    if (beginsWithFrame(body, layoutOf(version)))
        return 0;
    return version == 3 ? 4 + readSize(body.left(4), plain) : readSize(body.left(4), syncSafe);
}

} // namespace

qint64 Cid3Header::TagSize(QByteArrayView start)
{
    if (start.size() < headerBytes || !start.startsWith("ID3"))
        return 0;
    const bool hasFooter = start[3] == 4 && start[5] & tagHasFooter;
    return headerBytes + readSize(start.sliced(6, 4), syncSafe) + (hasFooter ? headerBytes : 0);
}

bool Cid3Header::ParseFromStream(CStream& stream)
{
    frames.clear();
    const qint64 start = stream.GetMarker();
    QByteArray header(headerBytes, '\0');
    header.truncate(stream.ReadBlockUpTo(header.data(), start, headerBytes));
    const qint64 size = std::min(TagSize(header), stream.GetEOF() - start);
    if (size <= 0)
        return false;
    if (header[3] < 2 || header[3] > 4) {
        stream.Skip(6);
        return false;
    }

    version = static_cast<unsigned char>(header[3]);
    stream.Skip(headerBytes);
    QByteArray body = stream.ReadData(size - headerBytes);

    // Up to version 3 the sizes count the bytes as they were before unsynchronisation.
    const bool unsynchronised = header[5] & tagUnsynchronised;
    if (unsynchronised && version < 4)
        body = resynchronised(std::move(body));
    if (header[5] & tagExtended)
        body.remove(0, extendedHeaderSize(body, version));
    frames = parseFrames(body, layoutOf(version), unsynchronised && version == 4);
    return true;
}

QByteArray Cid3Header::Flatten() const
{
    const FrameLayout layout = layoutOf(version);
    QByteArray body;
    for (const Cid3Tag& frame : frames)
        body += frame.id + sizeField(frame.body.size(), layout.sizeBytes, layout.sizeBits)
                + QByteArray(layout.flagBytes, '\0') + frame.body;

    // Readers take a tag of no length for a damaged one.
    if (body.isEmpty())
        body.fill('\0', layout.headerBytes());
    return QByteArray("ID3") + char(version) + QByteArray(2, '\0') + sizeField(body.size(), 4, syncSafe)
           + body;
}
