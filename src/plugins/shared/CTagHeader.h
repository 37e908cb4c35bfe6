#pragma once

#include "framework/core/CarriedTags.h"

#include <vector>

/// One comment of the NAME=value kind that Vorbis, Opus and FLAC files carry.
struct CTag {
    QString name;
    QString value;
};

/// A file's comments, in their order. Names compare without regard to case.
class CTagHeader {
public:
    /// The longest name that a table of ours maps to a key; every longer one travels as a comment.
    static constexpr int longestName = 12;

    /// The first comment of that name, or none.
    const CTag* SearchTag(const QString& name) const;
    void AddTag(CTag tag) { tags_.push_back(std::move(tag)); }
    /// Takes "NAME=value"; false, and nothing added, for a comment without a name.
    bool AddComment(const QString& comment);

    const std::vector<CTag>& tags() const { return tags_; }

    /// The comments of a Vorbis comment packet after its signature: the vendor and the list, all
    /// lengths checked. What does not fit ends the list.
    static CTagHeader fromPacket(QByteArrayView body);

    /// One comment and the metadata key that holds its value.
    struct Mapping {
        const char* comment;
        const char* key;
    };

    /// Takes each mapped comment out of the list, the first of its name, in the order of the table;
    /// every comment that is left travels as it is (see `carried`).
    static void extractMetadata(CTagHeader tags, const std::vector<Mapping>& table, Metadata& metadata);
    /// The mapped keys that hold a text, in the order of the table; then the other text keys under
    /// their usual names; then the travelling comments, apart from those named in `own`, which the
    /// writer makes itself.
    static CTagHeader fromMetadata(const Metadata& metadata, const std::vector<Mapping>& table,
                                   const QStringList& own = {});

private:
    std::vector<CTag> tags_;
};
