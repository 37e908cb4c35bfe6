#include "platform/codecs/MediaFile.h"

#include "platform/codecs/CodecSession.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

struct FreeInput {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, FreeInput>;

struct FreeOutput {
    void operator()(AVFormatContext* context) const
    {
        if (context->pb)
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
using Output = std::unique_ptr<AVFormatContext, FreeOutput>;

void silenceLibrary()
{
    static std::once_flag silenced;
    std::call_once(silenced, av_log_set_level, AV_LOG_QUIET);
}

/// Paths are taken as files, whatever characters they hold.
std::string urlFor(const std::string& path)
{
    return "file:" + path;
}

Input openInput(const std::string& path)
{
    silenceLibrary();
    AVFormatContext* context = nullptr;
    CodecSession::check(avformat_open_input(&context, urlFor(path).c_str(), nullptr, nullptr));
    Input input(context);
    CodecSession::check(avformat_find_stream_info(context, nullptr));
    return input;
}

bool isVideo(const AVStream& stream)
{
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO
           && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

CodecID codecIDFor(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_AAC: return codec::named("aac ");
    case AV_CODEC_ID_ALAC: return codec::named("alac");
    case AV_CODEC_ID_AC3: return codec::named("ac-3");
    case AV_CODEC_ID_EAC3: return codec::named("ec-3");
    case AV_CODEC_ID_AMR_NB: return codec::named("samr");
    case AV_CODEC_ID_AMR_WB: return codec::named("sawb");
    case AV_CODEC_ID_MP3: return codec::named(".mp3");
    case AV_CODEC_ID_PCM_ALAW: return codec::aLaw;
    case AV_CODEC_ID_PCM_MULAW: return codec::muLaw;
    default:
        return avcodec_descriptor_get(id) && (avcodec_descriptor_get(id)->props & AV_CODEC_PROP_LOSSLESS)
                       && std::string_view(avcodec_get_name(id)).starts_with("pcm_")
                   ? codec::linearPCM
                   : 0;
    }
}

/// How much of each channel of a layout wider than stereo goes left and right: the sides to their own,
/// the middle to both at -3 dB, the low-frequency channel to neither. Each side is scaled so that a
/// sound at full scale in every channel stays at full scale.
std::vector<std::array<float, 2>> stereoGains(const AVChannelLayout& layout)
{
    constexpr float half = 0.70710678f;
    std::vector<std::array<float, 2>> gains;
    for (int index = 0; index < layout.nb_channels; ++index) {
        switch (av_channel_layout_channel_from_index(&layout, unsigned(index))) {
        case AV_CHAN_FRONT_LEFT:
        case AV_CHAN_BACK_LEFT:
        case AV_CHAN_SIDE_LEFT:
        case AV_CHAN_FRONT_LEFT_OF_CENTER:
        case AV_CHAN_TOP_FRONT_LEFT:
        case AV_CHAN_TOP_BACK_LEFT:
        case AV_CHAN_TOP_SIDE_LEFT:
        case AV_CHAN_WIDE_LEFT:
        case AV_CHAN_SURROUND_DIRECT_LEFT:
        case AV_CHAN_STEREO_LEFT:
        case AV_CHAN_BOTTOM_FRONT_LEFT: gains.push_back({1, 0}); break;
        case AV_CHAN_FRONT_RIGHT:
        case AV_CHAN_BACK_RIGHT:
        case AV_CHAN_SIDE_RIGHT:
        case AV_CHAN_FRONT_RIGHT_OF_CENTER:
        case AV_CHAN_TOP_FRONT_RIGHT:
        case AV_CHAN_TOP_BACK_RIGHT:
        case AV_CHAN_TOP_SIDE_RIGHT:
        case AV_CHAN_WIDE_RIGHT:
        case AV_CHAN_SURROUND_DIRECT_RIGHT:
        case AV_CHAN_STEREO_RIGHT:
        case AV_CHAN_BOTTOM_FRONT_RIGHT: gains.push_back({0, 1}); break;
        case AV_CHAN_LOW_FREQUENCY:
        case AV_CHAN_LOW_FREQUENCY_2: gains.push_back({0, 0}); break;
        case AV_CHAN_FRONT_CENTER:
        case AV_CHAN_BACK_CENTER:
        case AV_CHAN_TOP_CENTER:
        case AV_CHAN_TOP_FRONT_CENTER:
        case AV_CHAN_TOP_BACK_CENTER:
        case AV_CHAN_BOTTOM_FRONT_CENTER: gains.push_back({half, half}); break;
        default:
            // Channels without a place alternate between the sides.
            gains.push_back(index % 2 == 0 ? std::array{1.0f, 0.0f} : std::array{0.0f, 1.0f});
        }
    }
    for (int side = 0; side < 2; ++side) {
        float total = 0;
        for (const auto& gain : gains)
            total += gain[side];
        for (auto& gain : gains)
            gain[side] = total > 0 ? gain[side] / total : 0;
    }
    return gains;
}

/// The encoder for our four characters, with linear PCM at the depth asked for.
const AVCodec* encoderFor(CodecID codec, int bits, bool bigEndian = false)
{
    if (codec == codec::muLaw)
        return avcodec_find_encoder_by_name("pcm_mulaw");
    if (codec == codec::aLaw)
        return avcodec_find_encoder_by_name("pcm_alaw");
    if (codec == codec::linearPCM && bigEndian)
        return avcodec_find_encoder_by_name(bits <= 16   ? "pcm_s16be"
                                            : bits <= 24 ? "pcm_s24be"
                                                         : "pcm_f32be");
    if (codec == codec::named("aac "))
        return avcodec_find_encoder_by_name("aac");
    if (codec == codec::named("alac"))
        return avcodec_find_encoder_by_name("alac");
    if (codec == codec::linearPCM)
        return avcodec_find_encoder_by_name(bits <= 16   ? "pcm_s16le"
                                            : bits <= 24 ? "pcm_s24le"
                                                         : "pcm_f32le");
    return nullptr;
}

/// Chapters as the muxer takes them; it frees them with the context.
void setChapters(AVFormatContext& output, const std::vector<MediaChapter>& chapters, int rate, Frame end)
{
    if (chapters.empty())
        return;
    output.chapters = static_cast<AVChapter**>(av_calloc(chapters.size(), sizeof(AVChapter*)));
    if (!output.chapters)
        throw std::bad_alloc();
    for (std::size_t index = 0; index < chapters.size(); ++index) {
        auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!chapter)
            throw std::bad_alloc();
        output.chapters[output.nb_chapters++] = chapter;
        chapter->id = std::int64_t(index + 1);
        chapter->time_base = {1, rate};
        chapter->start = chapters[index].start;
        chapter->end =
            index + 1 < chapters.size() ? chapters[index + 1].start : std::max(end, chapter->start);
        av_dict_set(&chapter->metadata, "title", chapters[index].title.c_str(), 0);
    }
}

Output openOutput(const std::string& muxer)
{
    silenceLibrary();
    AVFormatContext* context = nullptr;
    CodecSession::check(avformat_alloc_output_context2(&context, nullptr, muxer.c_str(), nullptr));
    return Output(context);
}

void startOutput(AVFormatContext& output, const std::string& path, int timeScale)
{
    CodecSession::check(avio_open(&output.pb, urlFor(path).c_str(), AVIO_FLAG_WRITE));
    AVDictionary* options = nullptr;
    // Only in the sample rate are the chapters exact.
    av_dict_set_int(&options, "movie_timescale", timeScale, 0);
    const int status = avformat_write_header(&output, &options);
    av_dict_free(&options);
    CodecSession::check(status);
}

void endOutput(AVFormatContext& output)
{
    CodecSession::check(av_write_trailer(&output));
    CodecSession::check(avio_closep(&output.pb));
}

AVStream* copyStream(AVFormatContext& output, const AVStream& stream)
{
    AVStream* copy = avformat_new_stream(&output, nullptr);
    if (!copy)
        throw std::bad_alloc();
    CodecSession::check(avcodec_parameters_copy(copy->codecpar, stream.codecpar));
    copy->codecpar->codec_tag = 0;
    copy->time_base = stream.time_base;
    copy->disposition = stream.disposition;
    return copy;
}

struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using Packet = std::unique_ptr<AVPacket, FreePacket>;

Packet newPacket()
{
    Packet packet(av_packet_alloc());
    if (!packet)
        throw std::bad_alloc();
    return packet;
}

} // namespace

// Reading

struct MediaReader::State {
    Input input;
    std::unique_ptr<CodecSession> session;
    int streamIndex = -1;
    int fileChannels = 0;
    Frame delivered = 0;
    Frame length = -1;
    Frame skip = 0;
    bool flushed = false;
    bool ended = false;
    AudioBuffer decoded;
    AudioBuffer mixed;
    std::vector<AudioBlock> ready;
    double progress = 0;
};

MediaReader::MediaReader(const std::string& path, int audioStream)
    : state_(std::make_unique<State>())
{
    auto& state = *state_;
    state.input = openInput(path);
    AVFormatContext& input = *state.input;
    int wanted = -1;
    for (unsigned index = 0; index < input.nb_streams; ++index)
        if (input.streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO
            && description_.audioStreams++ == audioStream)
            wanted = int(index);
    if (audioStream != mainAudioStream && wanted < 0)
        throw CodecError(AVERROR_STREAM_NOT_FOUND);
    const AVCodec* decoder = nullptr;
    state.streamIndex = av_find_best_stream(&input, AVMEDIA_TYPE_AUDIO, wanted, -1, &decoder, 0);
    CodecSession::check(state.streamIndex);
    const AVStream& stream = *input.streams[state.streamIndex];
    const AVCodecParameters& parameters = *stream.codecpar;

    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (!context)
        throw std::bad_alloc();
    state.session = std::make_unique<CodecSession>(context);
    CodecSession::check(avcodec_parameters_to_context(context, &parameters));
    context->pkt_timebase = stream.time_base;
    CodecSession::check(avcodec_open2(context, decoder, nullptr));
    if (context->sample_rate <= 0 || context->ch_layout.nb_channels <= 0)
        throw CodecError(AVERROR_INVALIDDATA);

    for (unsigned index = 0; index < input.nb_streams; ++index)
        description_.hasVideo = description_.hasVideo || isVideo(*input.streams[index]);
    for (int index = 0; index < state.streamIndex; ++index)
        input.streams[index]->discard = AVDISCARD_ALL;
    for (unsigned index = state.streamIndex + 1; index < input.nb_streams; ++index)
        input.streams[index]->discard = AVDISCARD_ALL;

    description_.codecName = avcodec_get_name(parameters.codec_id);
    description_.codec = codecIDFor(parameters.codec_id);
    description_.sampleRate = context->sample_rate;
    state.fileChannels = context->ch_layout.nb_channels;
    description_.channels = std::min(state.fileChannels, 2);
    description_.bitsPerSample = parameters.bits_per_raw_sample > 0       ? parameters.bits_per_raw_sample
                                 : description_.codec == codec::linearPCM ? parameters.bits_per_coded_sample
                                                                          : 0;
    description_.bitRate =
        parameters.bit_rate > 0 ? parameters.bit_rate : std::max<std::int64_t>(input.bit_rate, 0);
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        description_.frames = av_rescale_q(stream.duration, stream.time_base, {1, context->sample_rate});
    state.length = description_.frames;
    if (stream.start_time != AV_NOPTS_VALUE && stream.time_base.den > 0)
        description_.startSeconds = double(stream.start_time) * av_q2d(stream.time_base);
}

std::vector<MediaChapter> MediaReader::chaptersAt(double rate) const
{
    const AVFormatContext& input = *state_->input;
    std::vector<MediaChapter> chapters;
    for (unsigned index = 0; index < input.nb_chapters; ++index) {
        const AVChapter& chapter = *input.chapters[index];
        const auto* title = av_dict_get(chapter.metadata, "title", nullptr, 0);
        chapters.push_back({av_rescale_q_rnd(chapter.start, chapter.time_base, {1, int(std::lround(rate))},
                                             AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX)),
                            title ? title->value : ""});
    }
    return chapters;
}

MediaReader::~MediaReader() = default;

void MediaReader::trim(Frame priming, Frame length)
{
    state_->skip = std::max<Frame>(priming, 0);
    state_->length = length;
    description_.frames = length;
}

double MediaReader::progress() const
{
    return state_->progress;
}

AudioBlock MediaReader::read()
{
    auto& state = *state_;
    const auto& [context, packet, frame] = *state.session;
    AVFormatContext& input = *state.input;
    const AVStream& stream = *input.streams[state.streamIndex];

    while (!state.ended) {
        const int received = avcodec_receive_frame(context.get(), frame.get());
        if (received == AVERROR_EOF) {
            state.ended = true;
            break;
        }
        if (CodecSession::received(received)) {
            if (frame->ch_layout.nb_channels != state.fileChannels)
                throw CodecError(AVERROR_INVALIDDATA);
            Frame first = std::min<Frame>(state.skip, frame->nb_samples);
            state.skip -= first;
            Frame frames = frame->nb_samples - first;
            // A codec's last packet is padded; the stream's duration is the true length.
            if (state.length >= 0)
                frames = std::clamp<Frame>(state.length - state.delivered, 0, frames);
            if (frames == 0)
                continue;
            AudioBlock all = state.decoded.reshape(state.fileChannels, frame->nb_samples);
            state.session->readFrame(all);
            AudioBlock block = all.slice(first, frames);
            if (state.fileChannels > 2) {
                const auto gains = stereoGains(frame->ch_layout);
                AudioBlock stereo = state.mixed.reshape(2, frames);
                for (int side = 0; side < 2; ++side) {
                    float* out = stereo.channel(side).data();
                    std::fill_n(out, frames, 0.0f);
                    for (int channel = 0; channel < state.fileChannels; ++channel) {
                        const float gain = gains[std::size_t(channel)][std::size_t(side)];
                        if (gain == 0)
                            continue;
                        const float* in = block.channel(channel).data();
                        for (Frame index = 0; index < frames; ++index)
                            out[index] += gain * in[index];
                    }
                }
                block = stereo;
            }
            state.delivered += frames;
            return block;
        }
        if (state.flushed)
            continue;
        av_packet_unref(packet.get());
        const int status = av_read_frame(&input, packet.get());
        if (status == AVERROR_EOF) {
            state.flushed = true;
            CodecSession::check(avcodec_send_packet(context.get(), nullptr));
            continue;
        }
        CodecSession::check(status);
        if (packet->stream_index != state.streamIndex)
            continue;
        if (input.pb && avio_size(input.pb) > 0)
            state.progress = std::clamp(double(avio_tell(input.pb)) / double(avio_size(input.pb)), 0.0, 1.0);
        const int sent = avcodec_send_packet(context.get(), packet.get());
        if (sent != AVERROR(EAGAIN))
            CodecSession::check(sent);
        (void)stream;
    }
    state.progress = 1;
    return {};
}

// Encoding

struct MediaEncoder::State {
    std::unique_ptr<CodecSession> session;
    Sink sink;
    AudioBuffer gathered;
    Frame gatheredFrames = 0;
    Frame sentFrames = 0;
    Frame frameSize = 0;
    // The encoder's last packet claims its padding too; it waits to be cut to the true end.
    Packet held = newPacket();
    bool holding = false;

    void sendGathered();
    void send(bool ended);
    void hand(const AVPacket& packet) const
    {
        sink({std::as_bytes(std::span(packet.data, std::size_t(packet.size))), packet.pts, packet.duration});
    }
};

void MediaEncoder::State::sendGathered()
{
    session->fillNewFrame(gathered.block().first(gatheredFrames), sentFrames);
    sentFrames += std::exchange(gatheredFrames, 0);
    send(false);
}

void MediaEncoder::State::send(bool ended)
{
    const auto& [context, packet, frame] = *session;
    CodecSession::check(avcodec_send_frame(context.get(), ended ? nullptr : frame.get()));
    while (CodecSession::received(avcodec_receive_packet(context.get(), packet.get()))) {
        if (holding)
            hand(*held);
        av_packet_unref(held.get());
        av_packet_move_ref(held.get(), packet.get());
        holding = true;
    }
    if (ended && holding) {
        if (held->pts != AV_NOPTS_VALUE && sentFrames > held->pts && held->duration > sentFrames - held->pts)
            held->duration = sentFrames - held->pts;
        hand(*held);
        holding = false;
    }
}

MediaEncoder::MediaEncoder(const EncoderSettings& settings, bool globalHeader, Sink sink)
    : state_(std::make_unique<State>())
{
    silenceLibrary();
    auto& state = *state_;
    state.sink = std::move(sink);
    const int rate = int(std::lround(settings.sampleRate));
    const AVCodec* encoder = encoderFor(settings.codec, settings.bitsPerSample, settings.bigEndian);
    if (!encoder)
        throw CodecError(AVERROR_ENCODER_NOT_FOUND);
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    if (!context)
        throw std::bad_alloc();
    state.session = std::make_unique<CodecSession>(context);
    context->sample_rate = rate;
    context->time_base = {1, rate};
    av_channel_layout_default(&context->ch_layout, settings.channels);
    context->sample_fmt = encoder->sample_fmts[0];
    if (settings.codec == codec::named("alac")) {
        const bool deep = settings.bitsPerSample > 16;
        context->sample_fmt = deep ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
        context->bits_per_raw_sample = deep ? 24 : 16;
    }
    if (settings.codec == codec::named("aac "))
        context->bit_rate = settings.bitRate;
    if (globalHeader)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    CodecSession::check(avcodec_open2(context, encoder, nullptr));
    state.frameSize = context->frame_size > 0 ? context->frame_size : 4096;
    state.gathered.reshape(settings.channels, state.frameSize);
}

MediaEncoder::~MediaEncoder() = default;

std::vector<std::byte> MediaEncoder::extradata() const
{
    const AVCodecContext& context = *state_->session->context;
    const auto* bytes = reinterpret_cast<const std::byte*>(context.extradata);
    return {bytes, bytes + std::max(context.extradata_size, 0)};
}

Frame MediaEncoder::primingFrames() const
{
    return state_->session->context->initial_padding;
}

Frame MediaEncoder::framesPerPacket() const
{
    return state_->session->context->frame_size;
}

Frame MediaEncoder::framesWritten() const
{
    return state_->sentFrames + state_->gatheredFrames;
}

void MediaEncoder::write(AudioBlock samples)
{
    auto& state = *state_;
    while (samples.frames() > 0) {
        const AudioBlock room = state.gathered.block().from(state.gatheredFrames);
        const Frame frames = std::min(samples.frames(), room.frames());
        room.copyFrom(samples.first(frames));
        samples = samples.from(frames);
        state.gatheredFrames += frames;
        if (state.gatheredFrames == state.frameSize)
            state.sendGathered();
    }
}

void MediaEncoder::finish()
{
    if (state_->gatheredFrames > 0)
        state_->sendGathered();
    state_->send(true);
}

// Writing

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

bool MediaWriter::copiesVideo() const
{
    return state_->video != nullptr;
}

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

namespace {

/// Planar 8-bit YUV of any subsampling, in the range of the frame, turned into RGB.
MediaPicture rgbOf(const AVFrame& frame)
{
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!layout || layout->nb_components < 3 || (layout->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL))
        || !(layout->flags & AV_PIX_FMT_FLAG_PLANAR) || layout->comp[0].depth != 8
        || layout->comp[1].depth != 8 || layout->comp[2].depth != 8 || frame.width <= 0 || frame.height <= 0)
        return {};
    // Each component in a plane of its own, as in yuv420p, and not interleaved as in nv12.
    for (int component = 0; component < 3; ++component)
        if (layout->comp[component].plane != component || layout->comp[component].step != 1
            || !frame.data[component])
            return {};
    const bool full = frame.color_range == AVCOL_RANGE_JPEG
                      || AVPixelFormat(frame.format) == AV_PIX_FMT_YUVJ420P
                      || AVPixelFormat(frame.format) == AV_PIX_FMT_YUVJ422P
                      || AVPixelFormat(frame.format) == AV_PIX_FMT_YUVJ444P;
    MediaPicture picture{frame.width, frame.height, {}};
    picture.rgb.resize(std::size_t(frame.width) * std::size_t(frame.height) * 3);
    auto* out = picture.rgb.data();
    for (int row = 0; row < frame.height; ++row) {
        const std::uint8_t* luma = frame.data[0] + std::ptrdiff_t(row) * frame.linesize[0];
        const int chromaRow = row >> layout->log2_chroma_h;
        const std::uint8_t* blue = frame.data[1] + std::ptrdiff_t(chromaRow) * frame.linesize[1];
        const std::uint8_t* red = frame.data[2] + std::ptrdiff_t(chromaRow) * frame.linesize[2];
        for (int column = 0; column < frame.width; ++column) {
            const int chroma = column >> layout->log2_chroma_w;
            const double y = full ? luma[column] : (luma[column] - 16) * 255.0 / 219;
            const double scale = full ? 1 : 255.0 / 224;
            const double u = (blue[chroma] - 128) * scale;
            const double v = (red[chroma] - 128) * scale;
            const auto clamped = [](double value) {
                return std::uint8_t(std::clamp(value + 0.5, 0.0, 255.0));
            };
            *out++ = clamped(y + 1.402 * v);
            *out++ = clamped(y - 0.344136 * u - 0.714136 * v);
            *out++ = clamped(y + 1.772 * u);
        }
    }
    return picture;
}

} // namespace

MediaPicture stillOfMovie(const std::string& path)
{
    try {
        Input input = openInput(path);
        int index = -1;
        for (unsigned candidate = 0; candidate < input->nb_streams && index < 0; ++candidate)
            if (isVideo(*input->streams[candidate]))
                index = int(candidate);
        if (index < 0)
            return {};
        const AVStream& stream = *input->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
        if (!decoder)
            return {};
        AVCodecContext* context = avcodec_alloc_context3(decoder);
        if (!context)
            return {};
        CodecSession session(context);
        CodecSession::check(avcodec_parameters_to_context(context, stream.codecpar));
        CodecSession::check(avcodec_open2(context, decoder, nullptr));
        for (unsigned other = 0; other < input->nb_streams; ++other)
            input->streams[other]->discard = int(other) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

        std::int64_t target = 0;
        if (stream.duration > 0)
            target = (stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0) + stream.duration / 3;
        else if (input->duration > 0)
            target = av_rescale_q(input->duration / 3, {1, AV_TIME_BASE}, stream.time_base);
        if (target > 0)
            av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD);

        // A picture at or after the moment, or the last one before the end; a few seconds of packets at most.
        const auto& [codec, packet, frame] = session;
        const std::unique_ptr<AVFrame, CodecSession::Free> shown(av_frame_alloc());
        if (!shown)
            return {};
        bool decoded = false;
        bool ended = false;
        for (int packets = 0; packets < 2000;) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == AVERROR_EOF)
                break;
            if (received >= 0) {
                decoded = true;
                av_frame_unref(shown.get());
                av_frame_move_ref(shown.get(), frame.get());
                if (shown->best_effort_timestamp == AV_NOPTS_VALUE || shown->best_effort_timestamp >= target)
                    break;
                continue;
            }
            if (received != AVERROR(EAGAIN))
                break;
            if (ended)
                break;
            av_packet_unref(packet.get());
            if (av_read_frame(input.get(), packet.get()) < 0) {
                ended = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            ++packets;
            if (packet->stream_index == index)
                avcodec_send_packet(codec.get(), packet.get());
        }
        return decoded ? rgbOf(*shown) : MediaPicture{};
    } catch (const CodecError&) {
        return {};
    }
}

bool canEncodeMedia(CodecID codec)
{
    return encoderFor(codec, 16) != nullptr;
}
