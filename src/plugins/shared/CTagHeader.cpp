#include "plugins/shared/CTagHeader.h"

#include <QtEndian>

namespace {

constexpr auto otherCommentPrefix = QLatin1String("ZVVorbisComment-");

} // namespace

QString otherCommentKey(const QString& name)
{
    return otherCommentPrefix + name;
}

const CTag* CTagHeader::SearchTag(const QString& name) const
{
    const auto found = std::ranges::find_if(
        tags_, [&](const CTag& tag) { return tag.name.compare(name, Qt::CaseInsensitive) == 0; });
    return found == tags_.end() ? nullptr : &*found;
}

bool CTagHeader::AddComment(const QString& comment, int longest)
{
    const qsizetype equals = comment.indexOf('=');
    if (equals < 1 || equals > longest)
        return false;
    AddTag({comment.left(equals), comment.mid(equals + 1)});
    return true;
}

CTagHeader CTagHeader::fromPacket(QByteArrayView body, int longest)
{
    CTagHeader header;
    qsizetype position = 0;
    const auto next = [&](quint32& value) {
        if (body.size() - position < 4)
            return false;
        value = qFromLittleEndian<quint32>(body.data() + position);
        position += 4;
        return true;
    };
    quint32 length = 0;
    if (!next(length) || length > quint32(body.size() - position))
        return header;
    position += length;
    quint32 count = 0;
    if (!next(count))
        return header;
    for (quint32 index = 0; index < count && next(length) && length <= quint32(body.size() - position);
         ++index) {
        header.AddComment(QString::fromUtf8(body.sliced(position, length)), longest);
        position += length;
    }
    return header;
}

void CTagHeader::extractMetadata(CTagHeader tags, const std::vector<Mapping>& table, Metadata& metadata)
{
    for (const auto& [comment, key] : table) {
        if (const CTag* tag = tags.SearchTag(comment)) {
            metadata[key] = tag->value;
            tags.tags_.erase(tags.tags_.begin() + (tag - tags.tags_.data()));
        }
    }
    for (const CTag& tag : tags.tags_)
        metadata[otherCommentKey(tag.name)] = tag.value;
}

CTagHeader CTagHeader::fromMetadata(const Metadata& metadata, const std::vector<Mapping>& table)
{
    CTagHeader tags;
    for (const auto& [comment, key] : table) {
        if (const QString value = metadata.value(key).toString(); !value.isEmpty())
            tags.AddTag({comment, value});
    }
    for (const auto& [key, value] : metadata.asKeyValueRange()) {
        if (key.startsWith(otherCommentPrefix) && key.size() > otherCommentPrefix.size())
            tags.AddTag({key.mid(otherCommentPrefix.size()), value.toString()});
    }
    return tags;
}
