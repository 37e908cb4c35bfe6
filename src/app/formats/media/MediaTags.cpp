#include "app/formats/media/MediaTags.h"

#include "framework/core/CarriedTags.h"
#include "platform/codecs/MediaFile.h"

#include <QFileInfo>

#include <optional>

namespace {

struct Name {
    const char* name;
    const char* key;
};

// The names that the library gives, or that the files hold, by their letters alone.
constexpr Name keyNames[] = {
    {"title", meta::title},
    {"artist", meta::artist},
    {"author", meta::artist},
    {"album", meta::album},
    {"albumtitle", meta::album},
    {"albumartist", meta::albumArtist},
    {"composer", meta::composer},
    {"conductor", meta::conductor},
    {"producer", meta::producer},
    {"publisher", meta::publisher},
    {"date", meta::year},
    {"year", meta::year},
    {"track", meta::track},
    {"tracknumber", meta::track},
    {"genre", meta::genre},
    {"comment", meta::comment},
    {"description", meta::description},
    {"lyrics", meta::lyrics},
    {"unsyncedlyrics", meta::lyrics},
    {"copyright", meta::copyright},
    {"isrc", meta::isrc},
};
constexpr Name commentNames[] = {
    {"disc", carried::discNumber},
    {"discnumber", carried::discNumber},
    {"partofset", carried::discNumber},
    {"encodedby", "ENCODEDBY"},
};

/// Without case, blanks, underscores and the "WM/" of Windows Media's own names.
QString lettersOf(const QString& name)
{
    QString letters = name.toLower();
    if (letters.startsWith("wm/"))
        letters.remove(0, 3);
    return letters.remove(' ').remove('_');
}

} // namespace

namespace mediaTags {

Metadata read(const QString& path)
{
    const MediaTags tags = tagsOfMedia(QFileInfo(path).absoluteFilePath().toStdString());
    Metadata metadata;
    // Windows Media's older track number counts from 0; the newer one, where the file has it, says the same.
    std::optional<int> trackFromZero;
    for (const auto& [rawName, rawValue] : tags.texts) {
        const QString name = QString::fromStdString(rawName);
        const QString value = QString::fromStdString(rawValue).trimmed();
        if (bool number = false; name.compare("WM/Track", Qt::CaseInsensitive) == 0) {
            if (const int track = value.toInt(&number); number && track >= 0) {
                trackFromZero = track;
                continue;
            }
        }
        const QString letters = lettersOf(name);
        // The tool that made the file says nothing of the file that a save makes, and the picture
        // comes apart.
        if (value.isEmpty() || letters == "encoder" || letters.startsWith("coverart"))
            continue;
        const auto named = [&](const Name& known) { return letters == known.name; };
        if (const auto* known = std::ranges::find_if(keyNames, named); known != std::end(keyNames)) {
            const QString held = metadata.value(known->key).toString();
            if (held.isEmpty())
                metadata.insert(known->key, value);
            else if (held != value)
                carried::add(metadata, carried::nameOf(known->key), value);
        } else if (const auto* comment = std::ranges::find_if(commentNames, named);
                   comment != std::end(commentNames)) {
            if (!carried::values(metadata, comment->key).contains(value))
                carried::add(metadata, comment->key, value);
        } else {
            QString commentName = name.toUpper();
            if (commentName.startsWith("WM/"))
                commentName.remove(0, 3);
            if (!carried::values(metadata, commentName).contains(value))
                carried::add(metadata, commentName, value);
        }
    }
    if (trackFromZero && metadata.value(meta::track).toString().isEmpty())
        metadata.insert(meta::track, QString::number(*trackFromZero + 1));
    if (!tags.picture.empty())
        metadata.insert(meta::artwork, QByteArray(reinterpret_cast<const char*>(tags.picture.data()),
                                                  qsizetype(tags.picture.size())));
    return metadata;
}

} // namespace mediaTags
