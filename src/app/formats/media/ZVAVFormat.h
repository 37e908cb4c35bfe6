#pragma once

#include "framework/formats/ZVSoundFormat.h"
#include "platform/codecs/Codecs.h"

/// The containers of the media codecs: QuickTime, MPEG-4, the AAC family, M4V, 3GP, ADTS and Sun/NeXT,
/// and AC-3 and AMR for reading. One object per row of `all`, each with its muxer, its codecs and what
/// it can carry.
class ZVAVFormat final : public ZVSoundFormat {
public:
    struct Row {
        const char* name;
        QStringList extensions;
        /// libavformat's muxer; empty for a format that is only read.
        const char* muxer;
        const char* localName;
        bool canMovie;
        bool canMarkers;
        /// The codecs offered for saving, in the order of the menu, where this system can encode them.
        std::vector<CodecID> offered;
        /// Whether the tags and cover go in the movie's item list; the others keep none.
        bool itemTags = true;
    };

    /// The formats in the order in which they are registered.
    static std::vector<std::unique_ptr<ZVAVFormat>> all();

    explicit ZVAVFormat(Row row);

    QString formatName() const override { return row_.name; }
    QString localizedFormatName() const override;
    QStringList validExtensions() const override { return row_.extensions; }
    Properties properties() const override;
    Signature checkSignature(const QByteArray& head) const override;

    std::unique_ptr<ZVSoundFormatReader> reader() const override;
    std::unique_ptr<ZVSoundFormatWriter> writer() const override;

    bool settingsForMetadata(Metadata& metadata, const ZVSoundQuality& quality) const override;
    QStringList lossesFor(const ReadableTracks& tracks, const Metadata& metadata) const override;

    const Row& row() const { return row_; }
    /// Whether this is one of the sound formats, named "…-AudioFile", whose files hold one stream, read at
    /// its own rate; the others mix all audio streams of a file.
    bool holdsOneStream() const { return formatName().endsWith("-AudioFile"); }
    /// The codecs offered for saving that can be encoded; the first is the default.
    std::vector<CodecID> codecs() const;

    /// How a save is to encode, from the metadata, then the last choice, then the defaults.
    struct Encoding {
        CodecID codec = 0;
        std::int64_t bitRate = 128000;
        int bitDepth = 16;
    };
    Encoding encodingFor(const Metadata& metadata, const ZVSoundQuality& quality) const;

    // The keys of the save settings in the metadata and of the last choice in the user defaults. The
    // formats named "…-AudioFile" keep theirs under keys of an older pattern, which stored documents and
    // settings hold.
    QString codecKey() const { return key("ZVAFCodecID - %1", "%1-CodecID"); }
    QString bitrateKey() const { return key("ZVAFBitrate - %1", "%1-Bitrate"); }
    QString lastCodecKey() const { return key("ZVAudioFileCodec - %1", "%1-AudioFileCodec"); }
    QString lastBitrateKey() const { return key("ZVAudioFileBitrate - %1", "%1-AudioFileBitrate"); }

    /// The bit rates offered for AAC, in bits per second.
    static std::vector<std::int64_t> aacBitRates();
    /// The nearest rate that the codec encodes: above it when that is nearer than 1.7 times the one below.
    static double encodableRate(CodecID codec, double rate);

protected:
    bool copyWithMetadata(const Metadata& metadata, const QString& file, const QString& copy,
                          ZVProcessing& task) const override;

private:
    QString key(const char* audioFilePattern, const char* pattern) const;

    Row row_;
};
