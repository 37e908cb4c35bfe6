#pragma once

#include "framework/formats/ZVSoundFormatReader.h"
#include "framework/formats/ZVSoundFormatWriter.h"

#include <QStringList>

/// A kind of sound file: its names, what it can hold, and who reads and writes it. One object lives for
/// the whole program, and any thread may use it, except for its settings dialog.
class ZVSoundFormat {
public:
    struct Properties {
        bool canRead = true;
        bool canWrite = true;
        bool canMultiChannel = true;
        bool hasSettings = false;
        /// Whether `setMetadata` is worth trying.
        bool canEditMetadata = false;
        /// A writer gets a wider sound mixed down to this; 0 for no limit.
        int maximalChannels = 0;
    };

    /// What a file's first bytes say of it: that they plainly name this format (`Matches`), that they
    /// could belong to it, as a short sync word can (`Resembles`), that they belong to another, or nothing.
    enum class Signature { Unknown, Matches, Resembles, Differs };

    /// A codec's four characters, the first in the highest byte, as `meta::codecID` holds them.
    using CodecID = std::uint32_t;

    virtual ~ZVSoundFormat() = default;

    /// Stored in the settings, so it never changes.
    virtual QString formatName() const = 0;
    virtual QString localizedFormatName() const;
    /// In lower case, without the point.
    virtual QStringList validExtensions() const = 0;
    virtual QString defaultExtension() const { return validExtensions().value(0); }
    virtual Properties properties() const { return {}; }

    /// Judges a file by its first bytes behind any ID3 tag: 64 of them, or fewer if the file is short.
    virtual Signature checkSignature(const QByteArray& /*head*/) const { return Signature::Unknown; }

    /// A new one for each file; none if the format cannot do that.
    virtual std::unique_ptr<ZVSoundFormatReader> reader() const { return nullptr; }
    virtual std::unique_ptr<ZVSoundFormatWriter> writer() const { return nullptr; }

    /// Writes the tracks with a new writer, or throws if there is none.
    void writeTracks(const ReadableTracks& tracks, const QString& path, const Metadata& metadata,
                     ZVProcessing& task) const;

    /// Writes a copy of a file with other tags and markers, without encoding its sound anew. The target,
    /// which may be the file itself, is replaced only on success. False if a full save is needed.
    bool setMetadata(const Metadata& metadata, const QString& file, const QString& target,
                     ZVProcessing& task) const;

    /// Lets the person choose how to save, and keeps that in the metadata; false if cancelled. Main thread.
    virtual bool settingsForMetadata(Metadata&, const ZVSoundQuality&) const { return true; }

    /// What the format itself cannot keep, for `losses`.
    virtual QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const;
    /// What a save would lose, in sentences for the person: the format's own reasons, and the channels of
    /// a track beyond what the format holds.
    QStringList losses(const ReadableTracks& tracks, const Metadata& metadata) const;
    /// What a write of the samples anew loses of the file that they were read from, beyond `losses`: the
    /// lowest bits of integers wider than the sound keeps, and the file's chunks that the format cannot
    /// keep. A copy of the file's samples loses none of it.
    QStringList rewriteLosses(const ReadableTracks& tracks, const Metadata& metadata) const;
    /// Takes out of the metadata what `rewriteLosses` names, once the samples were written anew.
    void forgetRewritten(const ReadableTracks& tracks, Metadata& metadata) const;
    bool hasFaithfulRepresentationForTracks(const ReadableTracks& tracks, const Metadata& metadata) const
    {
        return losses(tracks, metadata).isEmpty();
    }

    static QString stringForFormat(CodecID codec);

protected:
    /// Whether a save with these settings writes the WAVE chunks that the metadata carries.
    virtual bool keepsChunks(const ReadableTracks&, const Metadata&) const { return false; }
    /// The work of `setMetadata`; no file is at `copy` yet.
    virtual bool copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                                  ZVProcessing& task) const;

    // For `lossesFor`: each gives its reason, or nothing if there is no such thing to lose.
    static QStringList cannotRepresentClipsForTracks(const ReadableTracks& tracks);
    static QStringList cannotRepresentEnvelopesForTracks(const ReadableTracks& tracks);
    static QStringList cannotRepresentEffectsForTracks(const ReadableTracks& tracks);
    /// The three above, in that order.
    static QStringList cannotRepresentEditsForTracks(const ReadableTracks& tracks);
    static QStringList cannotRepresentMetadata(const Metadata& metadata);
    static QStringList cannotRepresentMarkers(const Metadata& metadata);
    static QStringList cannotRepresentArtwork(const Metadata& metadata);
    /// For the pictures beside the artwork.
    static QStringList cannotRepresentPictures(const Metadata& metadata);
    static QStringList cannotRepresentMovie(const Metadata& metadata);
    /// For the frames of ID3 and the items of MPEG-4 kept as the file held them, by name: `id3Version`
    /// is that of the ID3 tag that the format writes, 0 for none.
    static QStringList cannotRepresentForeignTags(const Metadata& metadata, int id3Version,
                                                  bool keepsMp4Items);
};
