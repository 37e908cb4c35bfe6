#include "plugins/ogg/COggPlug.h"

#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"
#include "plugins/shared/CTagHeader.h"

#include <QRandomGenerator>

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <cmath>
#include <exception>

namespace {

/// Frames that one block of a read holds.
constexpr int blockFrames = 31'250;
/// Frames that the analysis takes at a time.
constexpr int analysisFrames = 4096;

const std::vector<CTagHeader::Mapping>& readingTable()
{
    static const std::vector<CTagHeader::Mapping> table{
        {"TITLE", meta::title},       {"ALBUM", meta::album},     {"ARTIST", meta::artist},
        {"YEAR", meta::year},         {"DATE", meta::year},       {"TRACK", meta::trackInfo},
        {"TRACKNUMBER", meta::track}, {"COMMENT", meta::comment}, {"GENRE", meta::genre},
    };
    return table;
}

const std::vector<CTagHeader::Mapping>& writingTable()
{
    static const std::vector<CTagHeader::Mapping> table{
        {"TITLE", meta::title},     {"ALBUM", meta::album},     {"ARTIST", meta::artist},
        {"DATE", meta::year},       {"TRACK", meta::trackInfo}, {"TRACKNUMBER", meta::track},
        {"COMMENT", meta::comment}, {"GENRE", meta::genre},
    };
    return table;
}

[[noreturn]] void corrupted()
{
    throw ZVError(localized("The stream seems to be corrupted."));
}

class COggDecoder final : public CSoundDecoder {
public:
    explicit COggDecoder(CFile& file)
        : file_(file)
    {
        const ov_callbacks callbacks{&COggDecoder::read, &COggDecoder::seek, nullptr, &COggDecoder::tell};
        if (ov_open_callbacks(this, &file_state_, nullptr, 0, callbacks) < 0) {
            rethrowFailure();
            throw ZVError(localized("The file does not seem to be an Ogg Vorbis file."));
        }
        opened_ = true;
        // Having looked for the links of a chain, vorbisfile may stand in the last one.
        if (ov_seekable(&file_state_) && ov_pcm_seek(&file_state_, 0) != 0) {
            rethrowFailure();
            corrupted();
        }
    }

    ~COggDecoder() override
    {
        if (opened_)
            ov_clear(&file_state_);
    }

    DKStreamDescription StartReadTrack() override
    {
        const vorbis_info* info = ov_info(&file_state_, -1);
        if (!info || info->channels < 1 || info->rate < 1)
            throw ZVError(localized("The file does not seem to be an Ogg Vorbis file."));
        // Only the first two channels of a wider file are read.
        fileChannels_ = info->channels;
        channels_ = std::min(info->channels, 2);
        rate_ = info->rate;
        kilobits_ = int(info->bitrate_nominal / 1000);
        totalFrames_ = std::max<ogg_int64_t>(0, ov_pcm_total(&file_state_, -1));
        if (const vorbis_comment* comments = ov_comment(&file_state_, -1)) {
            for (int index = 0; index < comments->comments; ++index)
                tags_.AddComment(
                    QString::fromUtf8(comments->user_comments[index], comments->comment_lengths[index]));
        }
        block_.reserve(std::size_t(blockFrames) * std::size_t(channels_));
        return {double(rate_), channels_, SampleType::Float32};
    }

    Block ReadBlock() override
    {
        block_.clear();
        while (!ended_
               && block_.size() + std::size_t(channels_)
                      <= std::size_t(blockFrames) * std::size_t(channels_)) {
            float** planes = nullptr;
            int link = 0;
            const int wanted = blockFrames - int(block_.size()) / channels_;
            const long frames = ov_read_float(&file_state_, &planes, wanted, &link);
            if (frames == OV_HOLE)
                continue; // Data was lost here; vorbisfile goes on behind the gap.
            if (frames < 0) {
                rethrowFailure();
                qCDebug(ZVLogger) << "Ogg Vorbis read failed with" << frames;
                corrupted();
            }
            if (frames == 0) {
                ended_ = true;
                break;
            }
            // A chained file may change its layout from one link to the next.
            const vorbis_info* info = ov_info(&file_state_, link);
            if (!info || info->rate != rate_)
                throw ZVError(localized("Ogg rate change"));
            const int linkChannels = info->channels;
            fileChannels_ = std::max(fileChannels_, linkChannels);
            for (long frame = 0; frame < frames; ++frame) {
                for (int channel = 0; channel < channels_; ++channel)
                    block_.push_back(planes[std::min(channel, linkChannels - 1)][frame]);
            }
            framesRead_ += frames;
        }
        return {std::as_bytes(std::span(block_)),
                totalFrames_ > 0 ? std::min(1.0, double(framesRead_) / double(totalFrames_)) : 0.0};
    }

    int FileChannels() const override { return fileChannels_ > channels_ ? fileChannels_ : 0; }

    Metadata FinishReadTrack() override
    {
        Metadata metadata;
        metadata[meta::bitrate] = QString::number(kilobits_ > 0 ? kilobits_ : ogg::defaultKilobits);
        metadata[ogg::quality] = QString::number(ogg::defaultQuality + 1);
        metadata[meta::codec] = "Ogg Vorbis";
        metadata[ogg::encodingType] = 1;
        CTagHeader::extractMetadata(tags_, readingTable(), metadata);
        return metadata;
    }

private:
    void rethrowFailure() const
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

    static size_t read(void* bytes, size_t size, size_t count, void* self)
    {
        auto& decoder = *static_cast<COggDecoder*>(self);
        if (size == 0)
            return 0;
        try {
            const qint64 got =
                decoder.file_.ReadBlockUpTo(bytes, decoder.position_, qint64(size) * qint64(count));
            decoder.position_ += got;
            return size_t(got) / size;
        } catch (...) {
            decoder.failure_ = std::current_exception();
            // vorbisfile tells a failure from the end by errno.
            errno = EIO;
            return 0;
        }
    }

    static int seek(void* self, ogg_int64_t offset, int whence)
    {
        auto& decoder = *static_cast<COggDecoder*>(self);
        const qint64 base = whence == SEEK_CUR   ? decoder.position_
                            : whence == SEEK_END ? decoder.file_.GetEOF()
                                                 : 0;
        if (base + offset < 0)
            return -1;
        decoder.position_ = base + offset;
        return 0;
    }

    static long tell(void* self) { return long(static_cast<COggDecoder*>(self)->position_); }

    CFile& file_;
    qint64 position_ = 0;
    OggVorbis_File file_state_{};
    bool opened_ = false;
    std::exception_ptr failure_;

    int channels_ = 0;
    int fileChannels_ = 0;
    long rate_ = 0;
    int kilobits_ = 0;
    ogg_int64_t totalFrames_ = 0;
    ogg_int64_t framesRead_ = 0;
    bool ended_ = false;
    std::vector<float> block_;
    CTagHeader tags_;
};

class COggEncoder final : public CSoundEncoder {
public:
    COggEncoder(CFile& file, const Metadata& metadata)
        : file_(file)
        , metadata_(metadata)
    {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comments_);
    }

    ~COggEncoder() override
    {
        if (streaming_)
            ogg_stream_clear(&stream_);
        if (blocking_)
            vorbis_block_clear(&block_);
        if (analysing_)
            vorbis_dsp_clear(&state_);
        vorbis_comment_clear(&comments_);
        vorbis_info_clear(&info_);
    }

    DKStreamDescription blockFormat(const DKStreamDescription& sound) override
    {
        return {sound.sampleRate, std::min(sound.channelsPerFrame, 2), SampleType::Float32};
    }

    void StartSaveTrack(const DKStreamDescription& blocks, Frame) override
    {
        channels_ = blocks.channelsPerFrame;
        const auto settings = ogg::EncoderSettings::from(metadata_);
        const long rate = std::lround(blocks.sampleRate);
        const long bitsPerSecond = long(settings.kilobits) * 1000;
        int result = 0;
        if (settings.encodingType == 2) {
            result = vorbis_encode_init_vbr(&info_, channels_, rate, float(settings.quality) * 0.1f);
        } else if (settings.encodingType == 0) {
            result = vorbis_encode_init(&info_, channels_, rate, -1, bitsPerSecond, -1);
        } else {
            result = vorbis_encode_setup_managed(&info_, channels_, rate, -1, bitsPerSecond, -1);
            if (result == 0)
                result = vorbis_encode_ctl(&info_, OV_ECTL_RATEMANAGE2_SET, nullptr);
            if (result == 0)
                result = vorbis_encode_setup_init(&info_);
        }
        if (result < 0)
            failedToStart("Initialisation", result);

        vorbis_comment_add_tag(&comments_, "CREATOR", "Korvane Vell");
        const CTagHeader tags = CTagHeader::fromMetadata(metadata_, writingTable(), {"CREATOR"});
        for (const CTag& tag : tags.tags())
            vorbis_comment_add_tag(&comments_, tag.name.toUtf8().constData(), tag.value.toUtf8().constData());

        if ((result = vorbis_analysis_init(&state_, &info_)) != 0)
            failedToStart("Analysis", result);
        analysing_ = true;
        if ((result = vorbis_block_init(&state_, &block_)) != 0)
            failedToStart("Block", result);
        blocking_ = true;
        // A serial number of its own lets the file be chained with others.
        if ((result = ogg_stream_init(&stream_, int(QRandomGenerator::global()->generate() >> 1))) != 0)
            failedToStart("Stream", result);
        streaming_ = true;

        ogg_packet header, commentHeader, codeHeader;
        if (vorbis_analysis_headerout(&state_, &comments_, &header, &commentHeader, &codeHeader) != 0)
            failedToStart("Headers", -1);
        for (ogg_packet* packet : {&header, &commentHeader, &codeHeader})
            ogg_stream_packetin(&stream_, packet);
        // The headers stand on pages of their own, so that the sound begins on a fresh one.
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            writePage(page);
    }

    void SaveBlock(std::span<const std::byte> frames) override
    {
        const auto* samples = reinterpret_cast<const float*>(frames.data());
        const long total = long(frames.size() / (sizeof(float) * std::size_t(channels_)));
        for (long done = 0; done < total;) {
            const int count = int(std::min<long>(analysisFrames, total - done));
            float** planes = vorbis_analysis_buffer(&state_, count);
            for (int frame = 0; frame < count; ++frame) {
                for (int channel = 0; channel < channels_; ++channel)
                    planes[channel][frame] = samples[(done + frame) * channels_ + channel];
            }
            if (vorbis_analysis_wrote(&state_, count) != 0)
                encodingFailed();
            drain();
            done += count;
        }
    }

    void FinishSaveTrack() override
    {
        if (vorbis_analysis_wrote(&state_, 0) != 0)
            encodingFailed();
        drain();
        ogg_page page;
        while (ogg_stream_flush(&stream_, &page) != 0)
            writePage(page);
    }

private:
    [[noreturn]] void failedToStart(const char* step, int result)
    {
        qCDebug(ZVLogger) << step << "failed with error" << result;
        throw ZVError(localized("Initialization of the Ogg Vorbis encoding engine failed!"));
    }

    [[noreturn]] static void encodingFailed()
    {
        throw ZVError(localized("A problem was encountered during the encoding."));
    }

    void drain()
    {
        while (vorbis_analysis_blockout(&state_, &block_) == 1) {
            if (vorbis_analysis(&block_, nullptr) != 0 || vorbis_bitrate_addblock(&block_) != 0)
                encodingFailed();
            ogg_packet packet;
            int flushed = 0;
            while ((flushed = vorbis_bitrate_flushpacket(&state_, &packet)) == 1) {
                if (ogg_stream_packetin(&stream_, &packet) != 0)
                    encodingFailed();
                ogg_page page;
                while (ogg_stream_pageout(&stream_, &page) != 0)
                    writePage(page);
            }
            if (flushed < 0)
                encodingFailed();
        }
    }

    /// The disk's failures pass through as they are.
    void writePage(const ogg_page& page)
    {
        file_.WriteBlock(page.header, position_, page.header_len);
        position_ += page.header_len;
        file_.WriteBlock(page.body, position_, page.body_len);
        position_ += page.body_len;
    }

    CFile& file_;
    const Metadata metadata_;
    qint64 position_ = 0;
    int channels_ = 2;

    vorbis_info info_{};
    vorbis_comment comments_{};
    vorbis_dsp_state state_{};
    vorbis_block block_{};
    ogg_stream_state stream_{};
    bool analysing_ = false;
    bool blocking_ = false;
    bool streaming_ = false;
};

} // namespace

ogg::EncoderSettings ogg::EncoderSettings::from(const Metadata& metadata)
{
    const Metadata stored = defaults().value(settingsKey).toMap();
    const auto value = [&](const char* key) {
        return metadata.contains(key) ? metadata.value(key) : stored.value(key);
    };
    EncoderSettings settings;
    if (const QVariant quality = value(ogg::quality); quality.isValid())
        settings.quality = std::clamp(quality.toInt() - 1, -1, 10);
    if (const int kilobits = value(meta::bitrate).toInt(); kilobits > 0)
        settings.kilobits = std::min(kilobits, highestKilobits);
    if (const QVariant type = value(ogg::encodingType); type.isValid())
        settings.encodingType = type.toInt() == 0 || type.toInt() == 1 ? type.toInt() : 2;
    return settings;
}

std::vector<CFormatDescriptor> COggPlug::GetFormats() const
{
    return {{"Ogg Vorbis", "Ogg Vorbis", {"ogg"}}};
}

std::unique_ptr<CSoundDecoder> COggPlug::CreateSoundDecoder(CFile& file) const
{
    return std::make_unique<COggDecoder>(file);
}

std::unique_ptr<CSoundEncoder> COggPlug::CreateSoundEncoder(CFile& file, const CFormatDescriptor&,
                                                            const Metadata& metadata) const
{
    return std::make_unique<COggEncoder>(file, metadata);
}
