#pragma once

#include "framework/core/Metadata.h"

#include <utility>
#include <vector>

/// Tags that no key of ours holds travel as comments of the NAME=value kind under `prefix` and
/// their name, so that every format that can hold them writes them again. A name that a file held more
/// than once keeps a list of its values.
namespace carried {

inline constexpr auto prefix = "ZVVorbisComment-";

/// One comment name and the key that holds what it names.
struct Name {
    const char* comment;
    const char* key;
};

/// The usual comment names of our text keys.
inline constexpr Name names[] = {
    {"TITLE", meta::title},
    {"ARTIST", meta::artist},
    {"ALBUM", meta::album},
    {"ALBUMARTIST", meta::albumArtist},
    {"COMPOSER", meta::composer},
    {"CONDUCTOR", meta::conductor},
    {"PRODUCER", meta::producer},
    {"PUBLISHER", meta::publisher},
    {"DATE", meta::year},
    {"TRACK", meta::trackInfo},
    {"TRACKNUMBER", meta::track},
    {"GENRE", meta::genre},
    {"COMMENT", meta::comment},
    {"DESCRIPTION", meta::description},
    {"LYRICS", meta::lyrics},
    {"COPYRIGHT", meta::copyright},
    {"COMMERCIAL", meta::commercial},
    {"ISRC", meta::isrc},
    {"URL", meta::podcastURL},
};

/// The name of the comment that formats without comments keep in a place of its own.
inline constexpr auto discNumber = "DISCNUMBER";

/// The pictures beside the artwork, as a list of maps, in the file's order.
inline constexpr auto otherPicturesKey = "ZVOtherPictures";

/// A picture as a file holds it; the kind is that of ID3 and FLAC (3 is the front cover).
struct Picture {
    QByteArray data;
    QString mimeType;
    int kind = 3;
    QString description;
};

std::vector<Picture> otherPictures(const Metadata& metadata);
void addOtherPicture(Metadata& metadata, const Picture& picture);

/// For formats that hold pictures of their own: each picture that travels as a METADATA_BLOCK_PICTURE
/// comment, as Ogg files hold them, becomes the artwork where it is a front cover and there is none, or
/// else another picture. Comments that hold no picture stay.
Metadata withPicturesFromComments(Metadata metadata);

/// Frames of ID3 and items of MPEG-4 that no key of ours holds, such as ratings, identifiers, links and
/// comments with descriptions, are kept as the file held them: a save in a tag of the same kind writes them
/// again, and the save panel names them where it cannot.
inline constexpr auto id3FramesKey = "ZVID3Frames";
inline constexpr auto mp4ItemsKey = "ZVMP4Items";

/// A frame of ID3 version 2, 3 or 4, without its header.
struct Frame {
    int version = 3;
    QByteArray id;
    QByteArray body;
};

std::vector<Frame> id3Frames(const Metadata& metadata);
void addID3Frame(Metadata& metadata, const Frame& frame);
/// Whole item atoms, header and all.
QByteArrayList mp4Items(const Metadata& metadata);
void addMp4Item(Metadata& metadata, const QByteArray& item);
/// How the save panel names an item: its atom's name.
QString mp4ItemName(const QByteArray& item);

/// Chunks of a WAVE file that no key of ours holds, such as "bext", "smpl" or "iXML", kept as the file
/// held them with the layout of its samples that they speak of: a WAVE save of the same layout writes them
/// again, and the save panel names them where it cannot.
inline constexpr auto waveChunksKey = "ZVWaveChunks";

struct Chunk {
    QByteArray id;
    QByteArray body;
    /// False for a chunk too large to hold, which only its name stands for.
    bool held = true;
};

struct Chunks {
    /// As `wave::layoutKey` makes it.
    QString layout;
    std::vector<Chunk> chunks;
};

Chunks waveChunks(const Metadata& metadata);
void setWaveChunks(Metadata& metadata, const Chunks& chunks);
/// How the save panel names the chunks, in the file's order, each once; or only those not held.
QStringList waveChunkNames(const Metadata& metadata, bool unheldOnly = false);

/// Whether a comment of that name holds figures that players take from the sound as it was encoded, such
/// as its gapless trim and loudness, which a saved sound no longer matches.
bool describesTheOldEncoding(const QString& name);

/// The usual comment name of a key, or none.
const char* nameOf(const char* key);

QString keyFor(const QString& name);
/// The key of the comment of that name in any case, or none.
QString keyIn(const Metadata& metadata, const QString& name);

/// Adds a value to the comment of that name, after those it holds.
void add(Metadata& metadata, const QString& name, const QString& value);

/// The values of the comment of that name in any case, in their order; none when there is no such comment.
QStringList values(const Metadata& metadata, const QString& name);

/// Every comment, by name and value, in the order of their names and values.
std::vector<std::pair<QString, QString>> comments(const Metadata& metadata);

/// For formats that hold our keys and no comments of their own: each comment whose name is the usual
/// name of a key that is empty becomes that key's value; further values stay comments.
Metadata withCommentsInKeys(Metadata metadata);

/// For formats whose numbers hold their totals and that name no organization apart from the publisher:
/// TRACKTOTAL and DISCTOTAL join a track and a disc number that hold none as "n/N", and ORGANIZATION's
/// values join the publisher's.
Metadata withTotalsAndPublisherJoined(Metadata metadata);

} // namespace carried
