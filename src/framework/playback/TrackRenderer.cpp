#include "framework/playback/TrackRenderer.h"

#include "framework/pipeline/Gain.h"
#include "framework/pipeline/ZVAudioConverter.h"

namespace {

/// Muting, or a new volume, takes this long, so that it does not click.
constexpr Frame glideFrames = 256;

StereoGain levelsOf(const TrackState& track, int channels)
{
    StereoGain share;
    if (channels == 2 && track.data.quality().format().channelsPerFrame == 1)
        share = placementGain(track.placementCode);
    else if (channels == 2)
        share = {track.mask & 1 ? 1.0f : 0.0f, track.mask & 2 ? 1.0f : 0.0f};
    return {share.left * track.volume, share.right * track.volume};
}

} // namespace

TrackState::TrackState(const ReadableTrack& track)
    : data(track.sound().data())
    , offset(track.offset())
    , envelopes(track.envelopes())
    , placementCode(track.placementCode())
    , volume(track.gain())
{
}

bool TrackRenderer::isTransparent(const TrackState& track, int channels)
{
    const auto [left, right] = levelsOf(track, channels);
    return track.effects.empty() && (left == 0 || left == 1) && (right == 0 || right == 1)
           && channels >= track.data.quality().format().channelsPerFrame
           && track.envelopes[EnvelopeType::Volume].isNeutral()
           && (channels != 2 || track.envelopes[EnvelopeType::Panning].isNeutral());
}

void TrackRenderer::render(const TrackState& track, const DKStreamDescription& format, Frame position,
                           AudioBlock block)
{
    if (block.frames() == 0)
        return;

    prepareEffects(track, format, position);
    renderThroughEffects(track, position + lead_, block);
    if (block.channels() == 2)
        applyPanning(track.envelopes[EnvelopeType::Panning], position - track.offset, block);
    applyLevels(levelsOf(track, block.channels()), block);
    continuous_ = true;
}

void TrackRenderer::prepareEffects(const TrackState& track, const DKStreamDescription& format, Frame position)
{
    if (!continuous_)
        lead_ = 0;

    chain_.clear();
    Frame latency = 0;
    for (const auto& effect : track.effects) {
        if (!effect->initialiseWithFormat(format))
            continue;
        if (!continuous_)
            effect->reset();
        latency += effect->latency();
        chain_.push_back(effect);
    }

    if (latency > lead_)
        renderThroughEffects(track, position + lead_,
                             discarded_.reshape(format.channelsPerFrame, latency - lead_));
    lead_ = latency;
}

void TrackRenderer::renderThroughEffects(const TrackState& track, Frame position, AudioBlock block)
{
    const Frame frame = position - track.offset;
    readSound(track.data, frame, block);

    if (const auto& volumes = track.envelopes[EnvelopeType::Volume]; !volumes.isNeutral()) {
        const auto gains = valuesOf(volumes, frame, block.frames());
        applyGainCurve(block, [gains](Frame index) { return gains[std::size_t(index)]; });
    }
    for (const auto& effect : chain_)
        effect->render(block);
}

void TrackRenderer::readSound(const SoundData& data, Frame frame, AudioBlock block)
{
    const int channels = data.quality().format().channelsPerFrame;
    if (channels == block.channels()) {
        data.read(block, frame);
    } else if (channels == 1) {
        data.read(block.channelRange(0, 1), frame);
        block.channelRange(1, 1).copyFrom(block.channelRange(0, 1));
    } else {
        const AudioBlock all = unfolded_.reshape(channels, block.frames());
        data.read(all, frame);
        foldChannels(all, block);
    }
}

void TrackRenderer::applyPanning(const ZVVolumeList& pannings, Frame frame, AudioBlock block)
{
    if (pannings.isNeutral())
        return;

    const auto pans = valuesOf(pannings, frame, block.frames());
    const auto left = block.channel(0);
    const auto right = block.channel(1);
    for (std::size_t index = 0; index < pans.size(); ++index) {
        const StereoGain gain = panGain(pans[index]);
        left[index] *= gain.left;
        right[index] *= gain.right;
    }
}

void TrackRenderer::applyLevels(StereoGain levels, AudioBlock block)
{
    const StereoGain before = continuous_ ? levels_ : levels;
    levels_ = levels;

    for (int channel = 0; channel < block.channels(); ++channel) {
        const float from = channel == 0 ? before.left : before.right;
        const float to = channel == 0 ? levels.left : levels.right;
        const Frame glide = from == to ? 0 : std::min(glideFrames, block.frames());
        const AudioBlock plane = block.channelRange(channel, 1);
        applyGainCurve(plane.first(glide),
                       [&](Frame index) { return from + (to - from) * float(index) / float(glide); });
        applyGain(plane.from(glide), to);
    }
}

std::span<float> TrackRenderer::valuesOf(const ZVVolumeList& envelope, Frame frame, Frame frames)
{
    const auto values = values_.reshape(1, frames).channel(0);
    envelope.render(frame, values);
    return values;
}
