#include "plugins/flac/CFLACPlug.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/system/UserDefaults.h"
#include "plugins/shared/CTagHeader.h"

#include <QBuffer>
#include <QImageReader>
#include <QMimeDatabase>

#include <FLAC/metadata.h>
#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <exception>

namespace {

constexpr std::size_t blockBytes = 600'000;

const std::vector<CTagHeader::Mapping>& readingTable()
{
    static const std::vector<CTagHeader::Mapping> table{
        {"TITLE", meta::title},
        {"ALBUM", meta::album},
        {"ARTIST", meta::artist},
        {"YEAR", meta::year},
        {"DATE", meta::year},
        {"TRACK", meta::trackInfo},
        {"TRACKNUMBER", meta::track},
        {"DESCRIPTION", meta::description},
        {"COMMENT", meta::comment},
        {"GENRE", meta::genre},
        {"ALBUMARTIST", meta::albumArtist},
        {"COMMERCIAL", meta::commercial},
        {"COMPOSER", meta::composer},
        {"CONDUCTOR", meta::conductor},
        {"COPYRIGHT", meta::copyright},
        {"PUBLISHER", meta::publisher},
        {"PRODUCER", meta::producer},
        {"ISRC", meta::isrc},
        {"URL", meta::podcastURL},
    };
    return table;
}

const std::vector<CTagHeader::Mapping>& writingTable()
{
    static const std::vector<CTagHeader::Mapping> table{
        {"TITLE", meta::title},
        {"ALBUM", meta::album},
        {"ARTIST", meta::artist},
        {"DATE", meta::year},
        {"TRACK", meta::trackInfo},
        {"TRACKNUMBER", meta::track},
        {"COMMENT", meta::comment},
        {"GENRE", meta::genre},
        {"ALBUMARTIST", meta::albumArtist},
        {"COMMERCIAL", meta::commercial},
        {"COMPOSER", meta::composer},
        {"DESCRIPTION", meta::description},
        {"CONDUCTOR", meta::conductor},
        {"COPYRIGHT", meta::copyright},
        {"PUBLISHER", meta::publisher},
        {"PRODUCER", meta::producer},
        {"ISRC", meta::isrc},
        {"URL", meta::podcastURL},
    };
    return table;
}

/// How hard each compression level works; a level outside 0 to 8 takes the last row.
struct LevelSettings {
    unsigned blockFrames;
    unsigned lpcOrder;
    unsigned partitionOrder;
    enum class Stereo { independent, looseMidSide, midSide } stereo;
    const char* apodization;
    bool exhaustive;
    unsigned qlpPrecision;
};

constexpr LevelSettings levelTable[] = {
    {1152, 0, 3, LevelSettings::Stereo::independent, nullptr, false, 0},
    {1152, 0, 3, LevelSettings::Stereo::looseMidSide, nullptr, false, 0},
    {1152, 0, 3, LevelSettings::Stereo::midSide, nullptr, false, 0},
    {4096, 6, 4, LevelSettings::Stereo::independent, nullptr, false, 0},
    {4096, 8, 4, LevelSettings::Stereo::looseMidSide, nullptr, false, 0},
    {4096, 8, 5, LevelSettings::Stereo::midSide, nullptr, false, 0},
    {4096, 8, 6, LevelSettings::Stereo::midSide, "tukey(0.5);partial_tukey(2)", false, 0},
    {4608, 8, 6, LevelSettings::Stereo::midSide, "tukey(0.5);partial_tukey(2)", true, 12},
    {4608, 12, 8, LevelSettings::Stereo::midSide, "tukey(0.5);partial_tukey(2);punchout_tukey(3)", true, 15},
    {4096, 8, 4, LevelSettings::Stereo::midSide, nullptr, false, 0},
};

void setLevel(FLAC__StreamEncoder* encoder, int level, int channels, int bits)
{
    const LevelSettings& row = levelTable[level >= 0 && level <= 8 ? level : 9];
    // The other settings, apodization among them, as libFLAC sets them for its middle level.
    FLAC__stream_encoder_set_compression_level(encoder, 5);
    FLAC__stream_encoder_set_blocksize(encoder, row.blockFrames);
    FLAC__stream_encoder_set_max_lpc_order(encoder, row.lpcOrder);
    FLAC__stream_encoder_set_min_residual_partition_order(encoder, 0);
    FLAC__stream_encoder_set_max_residual_partition_order(encoder, row.partitionOrder);
    const bool stereo = channels == 2 && row.stereo != LevelSettings::Stereo::independent;
    FLAC__stream_encoder_set_do_mid_side_stereo(encoder, stereo);
    FLAC__stream_encoder_set_loose_mid_side_stereo(
        encoder, stereo && row.stereo == LevelSettings::Stereo::looseMidSide);
    if (row.apodization)
        FLAC__stream_encoder_set_apodization(encoder, row.apodization);
    FLAC__stream_encoder_set_do_exhaustive_model_search(encoder, row.exhaustive);
    // Deeper samples leave fewer bits for the coefficients.
    const unsigned precision = row.qlpPrecision > 0 && bits > 16 ? unsigned(32 - bits) : row.qlpPrecision;
    FLAC__stream_encoder_set_qlp_coeff_precision(encoder, precision);
}

[[noreturn]] void corrupted()
{
    throw ZVError(localized("The FLAC stream seems to be corrupted."));
}

/// Where samples of a depth are kept: the narrowest integer that holds them, high bits first.
SampleType containerFor(int bits)
{
    return bits <= 8    ? SampleType::Int8
           : bits <= 16 ? SampleType::Int16
           : bits <= 24 ? SampleType::Int24
                        : SampleType::Float32;
}

QVariant storedSetting(const Metadata& metadata, const char* key)
{
    return metadata.contains(key) ? metadata.value(key)
                                  : defaults().value(flac::settingsKey).toMap().value(key);
}

class CFLACDecoder final : public CSoundDecoder {
public:
    explicit CFLACDecoder(CFile& file)
        : file_(file)
        , length_(file.GetEOF())
        , decoder_(FLAC__stream_decoder_new())
    {
        if (!decoder_)
            throw ZVError(localized("Not enough memory available."));
        FLAC__stream_decoder_set_metadata_respond(decoder_.get(), FLAC__METADATA_TYPE_VORBIS_COMMENT);
        FLAC__stream_decoder_set_metadata_respond(decoder_.get(), FLAC__METADATA_TYPE_PICTURE);
        if (FLAC__stream_decoder_init_stream(decoder_.get(), &CFLACDecoder::read, nullptr, nullptr, nullptr,
                                             nullptr, &CFLACDecoder::write, &CFLACDecoder::metadata,
                                             &CFLACDecoder::error, this)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            throw ZVError(localized("Initialization of the decoding engine failed!"));
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_.get()))
            fail();
    }

    DKStreamDescription StartReadTrack() override
    {
        if (channels_ == 0 || bits_ == 0)
            throw ZVError(localized("The file does not seem to be a FLAC file."));
        return layout_;
    }

    Block ReadBlock() override
    {
        block_.clear();
        while (block_.size() < blockBytes && !ended_) {
            if (!FLAC__stream_decoder_process_single(decoder_.get()))
                fail();
            ended_ = FLAC__stream_decoder_get_state(decoder_.get()) == FLAC__STREAM_DECODER_END_OF_STREAM;
            if (formatChanged_)
                corrupted();
        }
        // A file that promises samples, or holds bytes that are no frame, yet gives not one frame would
        // open as an empty sound, and a save would then overwrite it with nothing.
        if (ended_ && !decodedAFrame_ && (promisedFrames_ > 0 || lostFrames_))
            corrupted();
        return {block_, length_ > 0 ? double(position_) / double(length_) : 1};
    }

    Frame StatedFrames() const override { return promisedFrames_ > 0 ? Frame(promisedFrames_) : -1; }

    Metadata FinishReadTrack() override
    {
        Metadata metadata;
        // The artwork is a front cover that makes an image, or else the first picture that does; the
        // rest travel as they came.
        std::optional<std::size_t> artwork;
        for (std::size_t index = 0; index < pictures_.size(); ++index)
            if ((!artwork || pictures_[index].kind == FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER)
                && !QImage::fromData(pictures_[index].data).isNull())
                artwork = index;
        for (std::size_t index = 0; index < pictures_.size(); ++index) {
            if (index == artwork)
                metadata[meta::artwork] = pictures_[index].data;
            else
                carried::addOtherPicture(metadata, pictures_[index]);
        }
        metadata[flac::level] = flac::levelToWrite({});
        metadata[meta::bitdepth] = bits_;
        metadata[meta::codec] = "FLAC";
        // The speakers that the stream's channel assignment gives each count of channels.
        constexpr std::uint32_t speakers[] = {0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
        if (channels_ >= 3 && channels_ <= 8)
            metadata[meta::channelMask] = speakers[channels_ - 3];
        if (bits_ > 24)
            metadata[meta::integerBits] = bits_;
        CTagHeader::extractMetadata(tags_, readingTable(), metadata);
        return metadata;
    }

private:
    struct Deleter {
        void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
    };

    [[noreturn]] void fail()
    {
        if (failure_)
            std::rethrow_exception(failure_);
        corrupted();
    }

    static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte bytes[], size_t* count,
                                              void* self)
    {
        auto& decoder = *static_cast<CFLACDecoder*>(self);
        if (decoder.position_ >= decoder.length_) {
            *count = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        try {
            *count = std::size_t(decoder.file_.ReadBlockUpTo(bytes, decoder.position_, qint64(*count)));
            decoder.position_ += qint64(*count);
            return *count > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
                              : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        } catch (...) {
            decoder.failure_ = std::current_exception();
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
    }

    static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const channels[], void* self)
    {
        auto& decoder = *static_cast<CFLACDecoder*>(self);
        if (int(frame->header.channels) != decoder.channels_ || frame->header.sample_rate != decoder.rate_
            || int(frame->header.bits_per_sample) != decoder.bits_) {
            decoder.formatChanged_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        decoder.append(frame->header.blocksize, channels);
        decoder.decodedAFrame_ = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void append(unsigned frames, const FLAC__int32* const channels[])
    {
        const std::size_t start = block_.size();
        const int sampleBytes = bytesPerSample(layout_.sampleType);
        block_.resize(start + std::size_t(frames) * std::size_t(layout_.bytesPerFrame()));
        std::byte* const first = block_.data() + start;
        // One loop for each kind of sample, so that the compiler can make each a tight one.
        const auto store = [&](auto sampleAt) {
            std::byte* next = first;
            for (unsigned frame = 0; frame < frames; ++frame)
                for (int channel = 0; channel < channels_; ++channel, next += sampleBytes)
                    sampleAt(next, channels[channel][frame]);
        };
        const int shift = 8 * sampleBytes - bits_;
        if (layout_.sampleType == SampleType::Float32) {
            const double scale = 1.0 / double(1LL << (bits_ - 1));
            store([scale](std::byte* next, std::int32_t sample) {
                const auto value = float(double(sample) * scale);
                std::memcpy(next, &value, sizeof value);
            });
        } else if (sampleBytes == 2) {
            store([shift](std::byte* next, std::int32_t sample) {
                const auto shifted = std::uint32_t(sample) << shift;
                next[0] = std::byte(shifted);
                next[1] = std::byte(shifted >> 8);
            });
        } else {
            store([shift, sampleBytes](std::byte* next, std::int32_t sample) {
                const auto shifted = std::uint32_t(sample) << shift;
                for (int byte = 0; byte < sampleBytes; ++byte)
                    next[byte] = std::byte(shifted >> (8 * byte));
            });
        }
    }

    static void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self)
    {
        auto& decoder = *static_cast<CFLACDecoder*>(self);
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
            const auto& info = block->data.stream_info;
            decoder.channels_ = int(info.channels);
            decoder.rate_ = info.sample_rate;
            decoder.bits_ = int(info.bits_per_sample);
            decoder.promisedFrames_ = info.total_samples;
            decoder.layout_ = {double(info.sample_rate), int(info.channels), containerFor(decoder.bits_),
                               false};
        } else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            const auto& comments = block->data.vorbis_comment;
            for (FLAC__uint32 index = 0; index < comments.num_comments; ++index) {
                const auto& entry = comments.comments[index];
                const QString text =
                    QString::fromUtf8(reinterpret_cast<const char*>(entry.entry), entry.length);
                if (!text.section('=', 1).isEmpty())
                    decoder.tags_.AddComment(text);
            }
        } else if (block->type == FLAC__METADATA_TYPE_PICTURE) {
            const auto& picture = block->data.picture;
            const QByteArray data(reinterpret_cast<const char*>(picture.data),
                                  qsizetype(picture.data_length));
            if (!data.isEmpty())
                decoder.pictures_.push_back(
                    {data, QString::fromLatin1(picture.mime_type), int(picture.type),
                     QString::fromUtf8(reinterpret_cast<const char*>(picture.description))});
        }
    }

    static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
    {
        // libFLAC finds the next frame by itself; a lost frame is no reason to give up the file.
        static_cast<CFLACDecoder*>(self)->lostFrames_ = true;
    }

    CFile& file_;
    const qint64 length_;
    qint64 position_ = 0;
    std::unique_ptr<FLAC__StreamDecoder, Deleter> decoder_;
    std::exception_ptr failure_;

    int channels_ = 0;
    unsigned rate_ = 0;
    int bits_ = 0;
    DKStreamDescription layout_;
    bool formatChanged_ = false;
    bool ended_ = false;
    /// What the stream info says the stream holds; 0 when it does not say.
    FLAC__uint64 promisedFrames_ = 0;
    bool decodedAFrame_ = false;
    bool lostFrames_ = false;
    std::vector<std::byte> block_;

    CTagHeader tags_;
    std::vector<carried::Picture> pictures_;
};

class CFLACEncoder final : public CSoundEncoder {
public:
    CFLACEncoder(CFile& file, const Metadata& metadata)
        : file_(file)
        , metadata_(carried::withPicturesFromComments(metadata))
        , encoder_(FLAC__stream_encoder_new())
    {
        if (!encoder_)
            throw ZVError(localized("Not enough memory available."));
    }

    ~CFLACEncoder() override
    {
        encoder_.reset();
        for (FLAC__StreamMetadata* block : blocks_)
            FLAC__metadata_object_delete(block);
    }

    DKStreamDescription blockFormat(const DKStreamDescription& sound) override
    {
        bits_ = flac::bitsToWrite(metadata_, sound.isFloat() ? 24 : sound.bitsPerChannel());
        return {sound.sampleRate, sound.channelsPerFrame,
                bits_ <= 16 ? SampleType::Int16 : SampleType::Int24};
    }

    void StartSaveTrack(const DKStreamDescription& blocks, Frame approximateFrames) override
    {
        layout_ = blocks;
        auto* encoder = encoder_.get();
        FLAC__stream_encoder_set_channels(encoder, unsigned(blocks.channelsPerFrame));
        FLAC__stream_encoder_set_bits_per_sample(encoder, unsigned(bits_));
        FLAC__stream_encoder_set_sample_rate(encoder, unsigned(blocks.sampleRate));
        setLevel(encoder, flac::levelToWrite(metadata_), blocks.channelsPerFrame, bits_);
        FLAC__stream_encoder_set_streamable_subset(encoder, false);
        if (approximateFrames > 0)
            FLAC__stream_encoder_set_total_samples_estimate(encoder, FLAC__uint64(approximateFrames));
        addMetadata();
        if (!blocks_.empty())
            FLAC__stream_encoder_set_metadata(encoder, blocks_.data(), unsigned(blocks_.size()));
        if (FLAC__stream_encoder_init_stream(encoder, &CFLACEncoder::write, &CFLACEncoder::seek,
                                             &CFLACEncoder::tell, nullptr, this)
            != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            throw ZVError(localized("Initialization of the encoding engine failed!"));
    }

    void SaveBlock(std::span<const std::byte> frames) override
    {
        const int sampleBytes = bytesPerSample(layout_.sampleType);
        const int shift = 8 * sampleBytes - bits_;
        const std::int32_t largest = (1 << (bits_ - 1)) - 1;
        samples_.resize(frames.size() / std::size_t(sampleBytes));
        if (sampleBytes == 2 && shift == 0) {
            // Most saves: 16-bit samples as they stand.
            for (std::size_t index = 0; index < samples_.size(); ++index) {
                std::int16_t value;
                std::memcpy(&value, frames.data() + 2 * index, sizeof value);
                samples_[index] = value;
            }
        } else {
            for (std::size_t index = 0; index < samples_.size(); ++index) {
                const std::byte* sample = frames.data() + index * std::size_t(sampleBytes);
                std::uint32_t raw = 0;
                for (int byte = 0; byte < sampleBytes; ++byte)
                    raw |= std::uint32_t(sample[byte]) << (8 * byte + 32 - 8 * sampleBytes);
                const auto value = std::int32_t(raw) >> (32 - 8 * sampleBytes);
                // Fewer bits than the container holds: round to the nearest step.
                samples_[index] =
                    shift == 0 ? value : std::min(largest, (value + (1 << (shift - 1))) >> shift);
            }
        }
        const auto count = unsigned(samples_.size() / std::size_t(layout_.channelsPerFrame));
        if (!FLAC__stream_encoder_process_interleaved(encoder_.get(), samples_.data(), count))
            fail();
    }

    void FinishSaveTrack() override
    {
        if (!FLAC__stream_encoder_finish(encoder_.get()))
            fail();
    }

private:
    struct Deleter {
        void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
    };

    [[noreturn]] void fail()
    {
        if (failure_)
            std::rethrow_exception(failure_);
        throw ZVError(localized("A problem was encountered during the encoding."));
    }

    void addMetadata()
    {
        const CTagHeader tags = CTagHeader::fromMetadata(metadata_, writingTable(), {"CREATOR"});
        FLAC__StreamMetadata* comments = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        blocks_.push_back(comments);
        const auto addComment = [&](const QString& name, const QString& value) {
            FLAC__StreamMetadata_VorbisComment_Entry entry;
            const QByteArray n = name.toUtf8(), v = value.toUtf8();
            if (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, n.constData(),
                                                                               v.constData()))
                FLAC__metadata_object_vorbiscomment_append_comment(comments, entry, false);
        };
        addComment("CREATOR", "Korvane Vell");
        for (const CTag& tag : tags.tags())
            if (!tag.value.isEmpty())
                addComment(tag.name, tag.value);

        if (const QByteArray artwork = metadata_.value(meta::artwork).toByteArray(); !artwork.isEmpty()) {
            QBuffer buffer;
            buffer.setData(artwork);
            QImageReader image(&buffer);
            if (!image.format().isEmpty() && image.size().isValid())
                addPicture({artwork, "image/" + image.format(),
                            FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER, "front cover"});
        }
        for (const carried::Picture& picture : carried::otherPictures(metadata_))
            addPicture(picture);
    }

    void addPicture(const carried::Picture& from)
    {
        QBuffer buffer;
        buffer.setData(from.data);
        const QSize size = QImageReader(&buffer).size();
        QByteArray mime =
            (from.mimeType.isEmpty() ? QMimeDatabase().mimeTypeForData(from.data).name() : from.mimeType)
                .toLatin1();
        QByteArray description = from.description.toUtf8();
        FLAC__StreamMetadata* picture = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
        blocks_.push_back(picture);
        picture->data.picture.type = FLAC__StreamMetadata_Picture_Type(
            std::clamp<int>(from.kind, 0, FLAC__STREAM_METADATA_PICTURE_TYPE_PUBLISHER_LOGOTYPE));
        FLAC__metadata_object_picture_set_mime_type(picture, mime.data(), true);
        FLAC__metadata_object_picture_set_description(
            picture, reinterpret_cast<FLAC__byte*>(description.data()), true);
        picture->data.picture.width = FLAC__uint32(std::max(0, size.width()));
        picture->data.picture.height = FLAC__uint32(std::max(0, size.height()));
        picture->data.picture.depth = size.isValid() ? 32 : 0;
        FLAC__metadata_object_picture_set_data(
            picture, reinterpret_cast<FLAC__byte*>(const_cast<char*>(from.data.constData())),
            FLAC__uint32(from.data.size()), true);
    }

    static FLAC__StreamEncoderWriteStatus write(const FLAC__StreamEncoder*, const FLAC__byte bytes[],
                                                size_t count, unsigned, unsigned, void* self)
    {
        auto& encoder = *static_cast<CFLACEncoder*>(self);
        try {
            encoder.file_.WriteBlock(bytes, encoder.position_, qint64(count));
            encoder.position_ += qint64(count);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        } catch (...) {
            encoder.failure_ = std::current_exception();
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
    }

    static FLAC__StreamEncoderSeekStatus seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
    {
        static_cast<CFLACEncoder*>(self)->position_ = qint64(offset);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
    {
        *offset = FLAC__uint64(static_cast<CFLACEncoder*>(self)->position_);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    CFile& file_;
    const Metadata metadata_;
    std::unique_ptr<FLAC__StreamEncoder, Deleter> encoder_;
    std::vector<FLAC__StreamMetadata*> blocks_;
    std::exception_ptr failure_;
    qint64 position_ = 0;
    DKStreamDescription layout_;
    int bits_ = flac::defaultBits;
    std::vector<FLAC__int32> samples_;
};

} // namespace

int flac::bitsToWrite(const Metadata& metadata, int soundBits)
{
    // A depth the document asks for is written as it is; a stored default goes no deeper than the sound.
    if (metadata.contains(meta::bitdepth))
        return std::clamp(metadata.value(meta::bitdepth).toInt(), 12, 24);
    const QVariant stored = defaults().value(settingsKey).toMap().value(meta::bitdepth);
    const int bits = stored.isValid() ? stored.toInt() : defaultBits;
    return std::clamp(std::min(bits, std::max(soundBits, 12)), 12, 24);
}

int flac::levelToWrite(const Metadata& metadata)
{
    const QVariant stored = storedSetting(metadata, level);
    return stored.isValid() ? stored.toInt() : defaultLevel;
}

std::vector<CFormatDescriptor> CFLACPlug::GetFormats() const
{
    return {{"FLAC", "FLAC", {"flac"}}};
}

std::unique_ptr<CSoundDecoder> CFLACPlug::CreateSoundDecoder(CFile& file) const
{
    return std::make_unique<CFLACDecoder>(file);
}

std::unique_ptr<CSoundEncoder> CFLACPlug::CreateSoundEncoder(CFile& file, const CFormatDescriptor&,
                                                             const Metadata& metadata) const
{
    return std::make_unique<CFLACEncoder>(file, metadata);
}
