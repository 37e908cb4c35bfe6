#include "app/formats/sd2/ResourceFork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

constexpr quint32 appleDoubleMagic = 0x00051607;
constexpr quint32 resourceForkEntry = 2;

/// A big-endian number at an offset, or none past the end.
template <typename Number>
std::optional<Number> numberAt(const QByteArray& bytes, qint64 offset)
{
    if (offset < 0 || offset + qint64(sizeof(Number)) > bytes.size())
        return std::nullopt;
    return qFromBigEndian<Number>(bytes.constData() + offset);
}

bool isFork(const QByteArray& bytes)
{
    const auto dataOffset = numberAt<quint32>(bytes, 0);
    const auto mapOffset = numberAt<quint32>(bytes, 4);
    const auto dataLength = numberAt<quint32>(bytes, 8);
    const auto mapLength = numberAt<quint32>(bytes, 12);
    return dataOffset && mapOffset && dataLength && mapLength && *mapLength >= 30
           && qint64(*dataOffset) + *dataLength <= bytes.size()
           && qint64(*mapOffset) + *mapLength <= bytes.size();
}

} // namespace

std::optional<ResourceFork> ResourceFork::besideFile(const QString& path)
{
    const QFileInfo info(path);
    QFile file(info.dir().filePath("._" + info.fileName()));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return fromBytes(file.readAll());
}

std::optional<ResourceFork> ResourceFork::fromBytes(const QByteArray& bytes)
{
    if (numberAt<quint32>(bytes, 0) == appleDoubleMagic) {
        const int entries = numberAt<quint16>(bytes, 24).value_or(0);
        for (int index = 0; index < entries; ++index) {
            const qint64 at = 26 + qint64(index) * 12;
            const auto id = numberAt<quint32>(bytes, at);
            const auto offset = numberAt<quint32>(bytes, at + 4);
            const auto length = numberAt<quint32>(bytes, at + 8);
            if (!id || !offset || !length)
                break;
            if (*id == resourceForkEntry && qint64(*offset) + *length <= bytes.size()) {
                QByteArray fork = bytes.mid(*offset, *length);
                if (isFork(fork))
                    return ResourceFork(std::move(fork));
            }
        }
        return std::nullopt;
    }
    if (isFork(bytes))
        return ResourceFork(bytes);
    return std::nullopt;
}

std::optional<QByteArray> ResourceFork::resource(const char (&type)[5], int id) const
{
    const qint64 dataOffset = *numberAt<quint32>(fork_, 0);
    const qint64 mapOffset = *numberAt<quint32>(fork_, 4);
    const auto typeListOffset = numberAt<quint16>(fork_, mapOffset + 24);
    if (!typeListOffset)
        return std::nullopt;
    const qint64 typeList = mapOffset + *typeListOffset;
    const auto types = numberAt<quint16>(fork_, typeList);
    if (!types)
        return std::nullopt;
    for (int index = 0; index <= *types; ++index) {
        const qint64 entry = typeList + 2 + qint64(index) * 8;
        if (entry + 8 > fork_.size())
            return std::nullopt;
        if (fork_.mid(entry, 4) != QByteArray(type, 4))
            continue;
        const int count = *numberAt<quint16>(fork_, entry + 4) + 1;
        const qint64 references = typeList + *numberAt<quint16>(fork_, entry + 6);
        for (int reference = 0; reference < count; ++reference) {
            const qint64 at = references + qint64(reference) * 12;
            const auto resourceID = numberAt<qint16>(fork_, at);
            const auto location = numberAt<quint32>(fork_, at + 4);
            if (!resourceID || !location)
                return std::nullopt;
            if (*resourceID != id)
                continue;
            const qint64 start = dataOffset + (*location & 0xFFFFFF);
            const auto length = numberAt<quint32>(fork_, start);
            if (!length || start + 4 + qint64(*length) > fork_.size())
                return std::nullopt;
            return fork_.mid(start + 4, *length);
        }
    }
    return std::nullopt;
}

std::optional<QString> ResourceFork::string(const char (&type)[5], int id) const
{
    const auto data = resource(type, id);
    if (!data || data->isEmpty() || quint8(data->at(0)) > data->size() - 1)
        return std::nullopt;
    return QString::fromLatin1(data->mid(1, quint8(data->at(0))));
}
