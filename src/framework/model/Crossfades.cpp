#include "framework/model/Crossfades.h"

#include "framework/model/ZVSoundReader.h"
#include "framework/pipeline/ZVMixerSource.h"

SoundData mixFade(const FadeSide& left, const FadeSide& right, Frame length, const ZVSoundQuality& quality,
                  FadeType type, ZVProcessing& task)
{
    const auto fader = [&](const FadeSide& side) {
        auto fade = std::make_shared<ZVFadingsEffect>(
            ZVSoundReader::readSound(side.sound, side.position, side.position + length), type);
        fade->setTotalLength(length);
        return fade;
    };
    const auto outgoing = fader(left);
    const auto incoming = fader(right);
    outgoing->setOutLength(left.fades ? length : 0);
    incoming->setInLength(right.fades ? length : 0);

    const auto mixer =
        std::make_shared<ZVMixerSource>(quality.nativeFormat(), std::vector<SourcePtr>{outgoing, incoming});
    return SoundData::fromSource(mixer, quality, task);
}

SoundData crossfaded(const SoundData& outgoing, const SoundData& incoming)
{
    const int channels = outgoing.quality().channels;
    const Frame length = outgoing.length();
    AudioBuffer mixed(channels, length);
    AudioBuffer targets(channels, length);
    outgoing.read(mixed.block(), 0);
    incoming.read(targets.block(), 0);
    for (int channel = 0; channel < channels; ++channel) {
        const auto samples = mixed.block().channel(channel);
        const auto target = targets.block().channel(channel);
        for (std::size_t index = 0; index < samples.size(); ++index) {
            if (target[index] != samples[index])
                samples[index] += (target[index] - samples[index]) * float(index + 1) / float(length + 1);
        }
    }
    SoundData result(outgoing.quality());
    result.append(mixed.block());
    return result;
}

SoundData joinWithCrossfade(const SoundData& left, Frame leftCut, const SoundData& right, Frame rightCut,
                            Frame reach)
{
    const int channels = left.quality().channels;
    AudioBuffer outgoing(channels, 2 * reach);
    AudioBuffer incoming(channels, 2 * reach);
    left.read(outgoing.block(), leftCut - reach);
    right.read(incoming.block(), rightCut - reach);

    for (int channel = 0; channel < channels; ++channel) {
        const auto samples = outgoing.block().channel(channel);
        const auto targets = incoming.block().channel(channel);
        for (std::size_t index = 0; index < samples.size(); ++index) {
            if (targets[index] != samples[index])
                samples[index] += (targets[index] - samples[index]) * float(index) / float(samples.size());
        }
    }

    // Built apart from the left side, so that it gets a fragment of just its size.
    SoundData seam(left.quality());
    seam.append(outgoing.block());

    SoundData joined = left.slice(0, leftCut - reach);
    joined.append(seam);
    joined.append(right.slice(rightCut + reach, right.length()));
    return joined;
}
