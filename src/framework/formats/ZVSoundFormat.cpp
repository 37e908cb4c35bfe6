#include "framework/formats/ZVSoundFormat.h"

#include "framework/core/CarriedTags.h"
#include "framework/core/FileReplacement.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVid3Converter.h"

#include <QtEndian>

namespace {

QStringList reasonIf(bool applies, const char* key)
{
    return applies ? QStringList(localized(key)) : QStringList();
}

} // namespace

QString ZVSoundFormat::localizedFormatName() const
{
    return localized(formatName());
}

void ZVSoundFormat::writeTracks(const ReadableTracks& tracks, const QString& path, const Metadata& metadata,
                                ZVProcessing& task) const
{
    const auto newWriter = writer();
    if (!newWriter)
        throw ZVError(localized("Korvane cannot write in this file format"));
    newWriter->writeTracks(tracks, path, metadata, task);
}

bool ZVSoundFormat::setMetadata(const Metadata& metadata, const QString& file, const QString& target,
                                ZVProcessing& task) const
{
    FileReplacement replacement(target);
    const bool copied = copyWithMetadata(metadata, file, replacement.path(), task);
    // A copy given up for a cancel is no copy that a full save should take over.
    task.throwIfCancelled();
    if (!copied)
        return false;
    replacement.commit();
    return true;
}

bool ZVSoundFormat::copyWithMetadata(const Metadata&, const QString&, const QString&, ZVProcessing&) const
{
    return false;
}

QStringList ZVSoundFormat::lossesFor(const ReadableTracks&, const Metadata& metadata) const
{
    return cannotRepresentMovie(metadata);
}

QStringList ZVSoundFormat::losses(const ReadableTracks& tracks, const Metadata& metadata) const
{
    QStringList reasons = lossesFor(tracks, metadata);
    const int limit = properties().maximalChannels;
    int widest = 0;
    for (const auto& track : tracks)
        widest = std::max(widest, track->sound().format().channelsPerFrame);
    if (limit > 0 && widest > limit)
        reasons << localized("channels beyond", QString::number(widest), QString::number(limit));
    return reasons;
}

QStringList ZVSoundFormat::rewriteLosses(const ReadableTracks& tracks, const Metadata& metadata) const
{
    QStringList losses;
    if (const int bits = metadata.value(meta::integerBits).toInt(); bits > 0)
        losses << localized("lowest bits rounded", QString::number(bits));
    if (const QStringList chunks = carried::waveChunkNames(metadata, keepsChunks(tracks, metadata));
        !chunks.isEmpty())
        losses << localized("chunks lost", chunks.join(", "));
    return losses;
}

void ZVSoundFormat::forgetRewritten(const ReadableTracks& tracks, Metadata& metadata) const
{
    metadata.remove(meta::integerBits);
    if (!keepsChunks(tracks, metadata))
        metadata.remove(carried::waveChunksKey);
}

QString ZVSoundFormat::stringForFormat(CodecID codec)
{
    const CodecID characters = qToBigEndian(codec);
    const QString code = QString::fromLatin1(reinterpret_cast<const char*>(&characters), sizeof characters);
    if (code == "lpcm")
        return "PCM";
    return localized(code == "fl32" ? "32-bit float" : code);
}

QStringList ZVSoundFormat::cannotRepresentClipsForTracks(const ReadableTracks& tracks)
{
    return reasonIf(std::ranges::any_of(tracks, [](const auto& track) { return !track->gaps().isEmpty(); }),
                    "clips lost");
}

QStringList ZVSoundFormat::cannotRepresentEnvelopesForTracks(const ReadableTracks& tracks)
{
    return reasonIf(
        std::ranges::any_of(tracks, [](const auto& track) { return !track->envelopes().isNeutral(); }),
        "envelopes applied");
}

QStringList ZVSoundFormat::cannotRepresentEffectsForTracks(const ReadableTracks& tracks)
{
    return reasonIf(std::ranges::any_of(tracks, [](const auto& track) { return anyInUse(track->effects()); }),
                    "effects lost");
}

QStringList ZVSoundFormat::cannotRepresentEditsForTracks(const ReadableTracks& tracks)
{
    return cannotRepresentClipsForTracks(tracks) + cannotRepresentEnvelopesForTracks(tracks)
           + cannotRepresentEffectsForTracks(tracks);
}

QStringList ZVSoundFormat::cannotRepresentMetadata(const Metadata& metadata)
{
    const auto isFilled = [&](const char* key) { return !metadata.value(key).toString().isEmpty(); };
    return reasonIf(std::ranges::any_of(meta::textTags, isFilled), "metadata lost");
}

QStringList ZVSoundFormat::cannotRepresentMarkers(const Metadata& metadata)
{
    return reasonIf(!markersIn(metadata).empty(), "markers lost");
}

QStringList ZVSoundFormat::cannotRepresentArtwork(const Metadata& metadata)
{
    return reasonIf(metadata.contains(meta::artwork), "artwork lost");
}

QStringList ZVSoundFormat::cannotRepresentPictures(const Metadata& metadata)
{
    return reasonIf(!carried::otherPictures(metadata).empty(), "pictures lost");
}

QStringList ZVSoundFormat::cannotRepresentForeignTags(const Metadata& metadata, int id3Version,
                                                      bool keepsMp4Items)
{
    QStringList names = ZVid3Converter::framesLostIn(metadata, id3Version);
    if (!keepsMp4Items)
        for (const QByteArray& item : carried::mp4Items(metadata))
            names += carried::mp4ItemName(item);
    // The tool that made the file says nothing of the file that a save makes.
    names.removeDuplicates();
    names.removeIf(
        [](const QString& name) { return name == "TSSE" || name == "TSS" || name == "\u00A9too"; });
    if (names.isEmpty())
        return {};
    return {localized("tags lost", names.join(", "))};
}

QStringList ZVSoundFormat::cannotRepresentMovie(const Metadata& metadata)
{
    return reasonIf(metadata.contains(meta::quickTimeMovie), "movie lost");
}
