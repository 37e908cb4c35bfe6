#include "platform/codecs/MediaFile.h"

#include "platform/codecs/CodecSession.h"
#include "platform/codecs/Libav.h"

extern "C" {
#include <libavutil/intreadwrite.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace libav;

namespace {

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

/// Whether the demuxer asks the decoder to drop frames at the start of the stream.
bool trimsPriming(const AVPacket& packet)
{
    std::size_t size = 0;
    const std::uint8_t* skip = av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    return skip && size >= 4 && AV_RL32(skip) > 0;
}

} // namespace

struct MediaReader::State {
    Input input;
    std::unique_ptr<CodecSession> session;
    int streamIndex = -1;
    int fileChannels = 0;
    Frame delivered = 0;
    /// Where the sound ends, once the file has said so; -1 while it has not.
    Frame length = -1;
    /// What the container's duration says, taken for the end once it trims the codec's priming.
    Frame statedLength = -1;
    Frame skip = 0;
    bool flushed = false;
    bool ended = false;
    /// A packet would not decode, or the file could not be read on.
    bool damaged = false;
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
    description_.fileChannels = state.fileChannels;
    description_.bitsPerSample = parameters.bits_per_raw_sample > 0       ? parameters.bits_per_raw_sample
                                 : description_.codec == codec::linearPCM ? parameters.bits_per_coded_sample
                                                                          : 0;
    description_.bitRate =
        parameters.bit_rate > 0 ? parameters.bit_rate : std::max<std::int64_t>(input.bit_rate, 0);
    // A duration reckoned from the bit rate is a guess, and a variable rate makes it short.
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0
        && input.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        description_.frames = av_rescale_q(stream.duration, stream.time_base, {1, context->sample_rate});
    state.statedLength = description_.frames;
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

MediaTags tagsOfMedia(const std::string& path)
{
    MediaTags tags;
    try {
        const Input input = openInput(path);
        const auto add = [&](const AVDictionary* dictionary) {
            for (const AVDictionaryEntry* entry = nullptr;
                 (entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX));)
                tags.texts.emplace_back(entry->key, entry->value);
        };
        add(input->metadata);
        if (const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
            audio >= 0)
            add(input->streams[audio]->metadata);
        for (unsigned index = 0; index < input->nb_streams && tags.picture.empty(); ++index)
            if (const AVStream& stream = *input->streams[index];
                stream.disposition & AV_DISPOSITION_ATTACHED_PIC && stream.attached_pic.size > 0) {
                const auto* bytes = reinterpret_cast<const std::byte*>(stream.attached_pic.data);
                tags.picture.assign(bytes, bytes + stream.attached_pic.size);
            }
    } catch (const CodecError&) {
        return {};
    }
    return tags;
}

MediaReader::~MediaReader() = default;

void MediaReader::trim(Frame priming, Frame length)
{
    state_->skip = std::max<Frame>(priming, 0);
    state_->length = length;
    state_->statedLength = length;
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
        if (received == AVERROR_INVALIDDATA) {
            state.damaged = true;
            continue;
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
        // A file cut short ends where it was cut; a disk that fails to read is another matter.
        const bool unreadable = input.pb && input.pb->error < 0;
        if (status == AVERROR_EOF
            || (!unreadable && (status == AVERROR_INVALIDDATA || status == AVERROR(EIO)))) {
            state.damaged = state.damaged || status != AVERROR_EOF;
            state.flushed = true;
            CodecSession::check(avcodec_send_packet(context.get(), nullptr));
            continue;
        }
        CodecSession::check(status);
        if (packet->stream_index != state.streamIndex)
            continue;
        // An edit list or an encoder's delay that drops the priming also places the end, before the
        // padding of the last packet; without one, every decoded frame is the sound's.
        if (state.length < 0 && state.statedLength >= 0 && trimsPriming(*packet))
            state.length = state.statedLength;
        if (input.pb && avio_size(input.pb) > 0)
            state.progress = std::clamp(double(avio_tell(input.pb)) / double(avio_size(input.pb)), 0.0, 1.0);
        const int sent = avcodec_send_packet(context.get(), packet.get());
        // A damaged packet costs only its own sound, as in other players.
        if (sent == AVERROR_INVALIDDATA)
            state.damaged = true;
        else if (sent != AVERROR(EAGAIN))
            CodecSession::check(sent);
        (void)stream;
    }
    // A file that promised sound, or was damaged, and gave none leaves no sound, rather than an empty one
    // that a save would keep.
    if (state.delivered == 0 && (state.damaged || state.statedLength > 0))
        throw CodecError(AVERROR_INVALIDDATA);
    state.progress = 1;
    return {};
}
