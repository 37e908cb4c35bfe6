#include "platform/codecs/MediaFile.h"

#include "platform/codecs/CodecSession.h"
#include "platform/codecs/Libav.h"
#include "platform/codecs/MediaEncoderState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace libav;

struct MediaWriter::State {
    Output output;
    std::optional<MediaEncoder> encoder;
    AVStream* audio = nullptr;
    Packet packet = newPacket();

    Input video;
    std::vector<std::pair<int, AVStream*>> videoStreams;
    Packet videoPacket = newPacket();
    bool videoPending = false;
    bool videoEnded = false;

    AVStream* still = nullptr;
    std::vector<std::byte> stillJPEG;

    void writeAudio(const EncodedPacket& encoded);
    void writeVideoUntil(double seconds);
};

void MediaWriter::State::writeAudio(const EncodedPacket& encoded)
{
    av_packet_unref(packet.get());
    CodecSession::check(av_new_packet(packet.get(), int(encoded.bytes.size())));
    std::ranges::copy(encoded.bytes, reinterpret_cast<std::byte*>(packet->data));
    packet->pts = packet->dts = encoded.pts;
    packet->duration = encoded.duration;
    packet->flags |= AV_PKT_FLAG_KEY;
    const int rate = audio->codecpar->sample_rate;
    av_packet_rescale_ts(packet.get(), {1, rate}, audio->time_base);
    packet->stream_index = audio->index;
    writeVideoUntil(double(encoded.pts) / rate);
    CodecSession::check(av_interleaved_write_frame(output.get(), packet.get()));
}

void MediaWriter::State::writeVideoUntil(double seconds)
{
    while (video && !videoEnded) {
        if (!videoPending) {
            const int status = av_read_frame(video.get(), videoPacket.get());
            if (status == AVERROR_EOF) {
                videoEnded = true;
                return;
            }
            CodecSession::check(status);
            const auto found =
                std::ranges::find(videoStreams, videoPacket->stream_index, &std::pair<int, AVStream*>::first);
            if (found == videoStreams.end()) {
                av_packet_unref(videoPacket.get());
                continue;
            }
            videoPending = true;
        }
        const AVStream& from = *video->streams[videoPacket->stream_index];
        const std::int64_t stamp = videoPacket->dts != AV_NOPTS_VALUE ? videoPacket->dts : videoPacket->pts;
        if (stamp != AV_NOPTS_VALUE && double(stamp) * av_q2d(from.time_base) > seconds)
            return;
        AVStream* to =
            std::ranges::find(videoStreams, videoPacket->stream_index, &std::pair<int, AVStream*>::first)
                ->second;
        av_packet_rescale_ts(videoPacket.get(), from.time_base, to->time_base);
        videoPacket->stream_index = to->index;
        videoPacket->pos = -1;
        CodecSession::check(av_interleaved_write_frame(output.get(), videoPacket.get()));
        videoPending = false;
    }
}

MediaWriter::MediaWriter(const std::string& path, const MediaLayout& layout)
    : state_(std::make_unique<State>())
{
    auto& state = *state_;
    state.output = openOutput(layout.muxer);
    AVFormatContext& output = *state.output;
    const int rate = int(std::lround(layout.sampleRate));

    state.encoder.emplace(EncoderSettings{layout.codec, layout.sampleRate, layout.channels,
                                          layout.bitsPerSample, layout.bitRate, layout.bigEndian},
                          (output.oformat->flags & AVFMT_GLOBALHEADER) != 0,
                          [&state](const EncodedPacket& packet) { state.writeAudio(packet); });
    state.audio = avformat_new_stream(&output, nullptr);
    if (!state.audio)
        throw std::bad_alloc();
    CodecSession::check(avcodec_parameters_from_context(state.audio->codecpar,
                                                        state.encoder->state_->session->context.get()));
    state.audio->time_base = {1, rate};

    if (!layout.videoFrom.empty()) {
        try {
            state.video = openInput(layout.videoFrom);
            for (unsigned index = 0; index < state.video->nb_streams; ++index) {
                AVStream& stream = *state.video->streams[index];
                if (isVideo(stream))
                    state.videoStreams.emplace_back(int(index), copyStream(output, stream));
                else
                    stream.discard = AVDISCARD_ALL;
            }
        } catch (const CodecError&) {
            // The movie has gone; the sound is saved without it.
            state.video.reset();
        }
        if (state.videoStreams.empty())
            state.video.reset();
    }
    if (!state.video && !layout.stillJPEG.empty() && layout.stillWidth > 0 && layout.stillHeight > 0) {
        state.still = avformat_new_stream(&output, nullptr);
        if (!state.still)
            throw std::bad_alloc();
        AVCodecParameters& picture = *state.still->codecpar;
        picture.codec_type = AVMEDIA_TYPE_VIDEO;
        picture.codec_id = AV_CODEC_ID_MJPEG;
        picture.width = layout.stillWidth;
        picture.height = layout.stillHeight;
        state.still->time_base = {1, rate};
        state.stillJPEG = layout.stillJPEG;
    }
    setChapters(output, layout.chapters, rate, -1);
    startOutput(output, path, rate);
}

MediaWriter::~MediaWriter() = default;

void MediaWriter::write(AudioBlock samples)
{
    state_->encoder->write(samples);
}

void MediaWriter::finish()
{
    auto& state = *state_;
    state.encoder->finish();
    state.writeVideoUntil(INFINITY);
    if (state.still) {
        // The picture lasts as long as the sound, which is known only now.
        Packet picture = newPacket();
        CodecSession::check(av_new_packet(picture.get(), int(state.stillJPEG.size())));
        std::ranges::copy(state.stillJPEG, reinterpret_cast<std::byte*>(picture->data));
        picture->pts = picture->dts = 0;
        const int rate = state.audio->codecpar->sample_rate;
        picture->duration = av_rescale_q(std::max<std::int64_t>(state.encoder->framesWritten(), 1), {1, rate},
                                         state.still->time_base);
        picture->flags |= AV_PKT_FLAG_KEY;
        picture->stream_index = state.still->index;
        CodecSession::check(av_interleaved_write_frame(state.output.get(), picture.get()));
    }
    // The last chapter lasts to the end of the sound.
    AVFormatContext& output = *state.output;
    if (output.nb_chapters > 0)
        output.chapters[output.nb_chapters - 1]->end = state.encoder->framesWritten();
    endOutput(output);
}

bool remuxMedia(const std::string& source, const std::string& target, const std::string& muxer,
                const std::vector<MediaChapter>& chapters, int chapterRate,
                const std::function<bool(double)>& progress)
{
    if (chapterRate <= 0)
        throw CodecError(AVERROR(EINVAL));
    Input input = openInput(source);
    Output output = openOutput(muxer);
    std::vector<AVStream*> copies(input->nb_streams, nullptr);
    bool audible = false;
    Frame length = 0;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        AVStream& stream = *input->streams[index];
        const bool audio = stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        if (audio) {
            audible = true;
            if (stream.duration > 0)
                length = std::max(length, av_rescale_q(stream.duration, stream.time_base, {1, chapterRate}));
        }
        if (audio || isVideo(stream))
            copies[index] = copyStream(*output, stream);
        else
            stream.discard = AVDISCARD_ALL;
    }
    if (!audible)
        throw CodecError(AVERROR_STREAM_NOT_FOUND);
    setChapters(*output, chapters, chapterRate, length);
    startOutput(*output, target, chapterRate);

    const std::int64_t size = avio_size(input->pb);
    Packet packet = newPacket();
    while (true) {
        const int status = av_read_frame(input.get(), packet.get());
        if (status == AVERROR_EOF)
            break;
        CodecSession::check(status);
        AVStream* copy = copies.at(packet->stream_index);
        if (!copy) {
            av_packet_unref(packet.get());
            continue;
        }
        if (progress(size > 0 ? double(avio_tell(input->pb)) / double(size) : 0))
            return false;
        av_packet_rescale_ts(packet.get(), input->streams[packet->stream_index]->time_base, copy->time_base);
        packet->stream_index = copy->index;
        packet->pos = -1;
        CodecSession::check(av_interleaved_write_frame(output.get(), packet.get()));
    }
    endOutput(*output);
    return true;
}
