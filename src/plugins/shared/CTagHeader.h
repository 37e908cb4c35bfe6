#pragma once

#include "framework/core/Metadata.h"

#include <vector>

/// One comment of the NAME=value kind that Vorbis, Opus and FLAC files carry.
struct CTag {
    QString name;
    QString value;
};

/// A file's comments, in their order. Names compare without regard to case.
class CTagHeader {
public:
    /// The longest name that is read; longer ones are skipped.
    static constexpr int longestName = 12;

    /// The first comment of that name, or none.
    const CTag* SearchTag(const QString& name) const;
    void AddTag(CTag tag) { tags_.push_back(std::move(tag)); }
    /// Takes "NAME=value"; false, and nothing added, for a name that is empty or too long.
    bool AddComment(const QString& comment, int longest = longestName);

    const std::vector<CTag>& tags() const { return tags_; }

    /// The comments of a Vorbis comment packet after its signature: the vendor and the list, all
    /// lengths checked. What does not fit ends the list.
    static CTagHeader fromPacket(QByteArrayView body, int longest = longestName);

    /// One comment and the metadata key that holds its value.
    struct Mapping {
        const char* comment;
        const char* key;
    };

    /// Takes each mapped comment out of the list, the first of its name, in the order of the table;
    /// every comment that is left goes under "ZVVorbisComment-" and its name.
    static void extractMetadata(CTagHeader tags, const std::vector<Mapping>& table, Metadata& metadata);
    /// The mapped keys that hold a text, in the order of the table, then the "ZVVorbisComment-" keys.
    static CTagHeader fromMetadata(const Metadata& metadata, const std::vector<Mapping>& table);

private:
    std::vector<CTag> tags_;
};

/// The key under which a comment without a key of its own is kept.
QString otherCommentKey(const QString& name);
