#include "plugins/shared/CTagHeader.h"

#include <QtEndian>

const CTag* CTagHeader::SearchTag(const QString& name) const
{
    const auto found = std::ranges::find_if(
        tags_, [&](const CTag& tag) { return tag.name.compare(name, Qt::CaseInsensitive) == 0; });
    return found == tags_.end() ? nullptr : &*found;
}

bool CTagHeader::AddComment(const QString& comment)
{
    const qsizetype equals = comment.indexOf('=');
    if (equals < 1)
        return false;
    AddTag({comment.left(equals), comment.mid(equals + 1)});
    return true;
}

CTagHeader CTagHeader::fromPacket(QByteArrayView body)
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
        header.AddComment(QString::fromUtf8(body.sliced(position, length)));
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
        carried::add(metadata, tag.name, tag.value);
}

CTagHeader CTagHeader::fromMetadata(const Metadata& metadata, const std::vector<Mapping>& table,
                                    const QStringList& own)
{
    CTagHeader tags;
    const auto mapped = [&](const char* key) {
        return std::ranges::any_of(table,
                                   [&](const Mapping& mapping) { return qstrcmp(mapping.key, key) == 0; });
    };
    for (const auto& [comment, key] : table) {
        if (const QString value = metadata.value(key).toString(); !value.isEmpty())
            tags.AddTag({comment, value});
    }
    for (const auto& [comment, key] : carried::names) {
        if (const QString value = metadata.value(key).toString(); !value.isEmpty() && !mapped(key))
            tags.AddTag({comment, value});
    }
    for (const auto& comment : carried::comments(metadata)) {
        const QString& name = comment.first;
        const QString& value = comment.second;
        const bool written = std::ranges::any_of(tags.tags_, [&](const CTag& tag) {
            return tag.value == value && tag.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!written && !own.contains(name, Qt::CaseInsensitive))
            tags.AddTag({name, value});
    }
    return tags;
}
