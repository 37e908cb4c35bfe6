#include "framework/pipeline/ZVAudioConverter.h"

#include "framework/core/SettingKeys.h"
#include "platform/system/UserDefaults.h"

#include <cmath>
#include <utility>

namespace {

constexpr Frame chunkFrames = 8192;
constexpr Frame glideFrames = 512;

void spreadChannels(AudioBlock block, int filledChannels)
{
    for (int channel = filledChannels; channel < block.channels(); ++channel) {
        if (filledChannels == 1)
            std::ranges::copy(block.channel(0), block.channel(channel).begin());
        else
            std::ranges::fill(block.channel(channel), 0.0f);
    }
}

} // namespace

void foldChannels(AudioBlock from, AudioBlock to)
{
    to.clear();
    for (int channel = 0; channel < from.channels(); ++channel) {
        const int target = channel % to.channels();
        const int sharers = (from.channels() - target + to.channels() - 1) / to.channels();
        const float gain = 1 / float(sharers);
        std::ranges::transform(to.channel(target), from.channel(channel), to.channel(target).begin(),
                               [gain](float sum, float sample) { return sum + sample * gain; });
    }
}

ZVAudioConverter::ZVAudioConverter(SourcePtr source, const DKStreamDescription& format)
    : ZVBasicAudioTransformer(std::move(source))
    , target_(format)
    , outputRate_(format.sampleRate)
{
}

std::shared_ptr<ZVAudioConverter> ZVAudioConverter::convert(SourcePtr source, const DKStreamDescription& to)
{
    return std::make_shared<ZVAudioConverter>(std::move(source), to);
}

SourcePtr ZVAudioConverter::adapt(SourcePtr source, const DKStreamDescription& to)
{
    if (source->format().native() == to.native())
        return source;
    return convert(std::move(source), to.native());
}

DKStreamDescription ZVAudioConverter::format() const
{
    auto format = target_;
    format.sampleRate = outputRate_;
    return format;
}

void ZVAudioConverter::start()
{
    input().start();
    try {
        reset();
    } catch (...) {
        input().stop();
        throw;
    }
}

void ZVAudioConverter::jumpTo(Frame position)
{
    input().jumpTo(std::llround(double(position) * input().format().sampleRate / outputRate_));
    reset();
}

Frame ZVAudioConverter::approximateFrames() const
{
    const Frame frames = input().approximateFrames();
    return frames == unknownLength ? unknownLength : toOutputFrames(frames);
}

Frame ZVAudioConverter::retrieveData(AudioBlock block)
{
    if (block.frames() == 0)
        return 0;

    followOutputRate();
    const auto working = block.channelRange(0, workingChannels());
    const Frame frames = resampler_ ? pullResampled(working) : pullReduced(working);
    spreadChannels(block.first(frames), working.channels());
    if (quantizer_)
        quantizer_->process(block.first(frames));
    position_ = resampler_ ? position_ + frames : input().currentPos();
    return frames;
}

void ZVAudioConverter::reset()
{
    inputFormat_ = input().format();
    appliedRate_ = outputRate_;
    position_ = toOutputFrames(input().currentPos());

    replacing_ = false;
    resampler_.reset();
    if (appliedRate_ != inputFormat_.sampleRate) {
        const bool best = !master_ || defaults().boolForKey(setting::highQuality, true);
        resampler_.emplace(workingChannels(), inputFormat_.sampleRate, appliedRate_,
                           best ? Resampler::Mode::VeryHighQuality : Resampler::Mode::HighQuality);
    }
    if (!target_.isFloat())
        quantizer_.emplace(target_.bitsPerChannel(), dither_);
}

void ZVAudioConverter::followOutputRate()
{
    const double rate = outputRate_;
    if (rate == appliedRate_)
        return;

    if (resampler_ && resampler_->mode() == Resampler::Mode::VariableRate) {
        resampler_->setRates(inputFormat_.sampleRate, rate, glideFrames);
        appliedRate_ = rate;
    } else if (resampler_) {
        // One of fixed rate first gives what it holds; `pullResampled` then replaces it.
        resampler_->finish();
    } else {
        resampler_.emplace(workingChannels(), inputFormat_.sampleRate, rate, Resampler::Mode::VariableRate);
        appliedRate_ = rate;
    }
    replacing_ = resampler_->mode() != Resampler::Mode::VariableRate;
}

Frame ZVAudioConverter::pullResampled(AudioBlock block)
{
    for (;;) {
        if (const Frame frames = resampler_->pull(block))
            return frames;

        if (std::exchange(replacing_, false)) {
            appliedRate_ = outputRate_;
            resampler_.emplace(block.channels(), inputFormat_.sampleRate, appliedRate_,
                               Resampler::Mode::VariableRate);
        } else if (resampler_->finished()) {
            return 0;
        }

        // No more than is needed, so that changes further up are heard soon.
        const auto needed = Frame(double(block.frames()) * inputFormat_.sampleRate / appliedRate_) + 1;
        const auto chunk =
            unresampled_.reshape(block.channels(), std::clamp<Frame>(needed, 256, chunkFrames));
        if (const Frame frames = pullReduced(chunk))
            resampler_->push(chunk.first(frames));
        else if (input().starved())
            return 0;
        else
            resampler_->finish();
    }
}

Frame ZVAudioConverter::pullReduced(AudioBlock block)
{
    const int channels = inputFormat_.channelsPerFrame;
    if (channels == block.channels())
        return input().retrieveData(block);

    auto all = unreduced_.reshape(channels, block.frames());
    all = all.first(input().retrieveData(all));
    if (keptChannel_ && block.channels() == 1)
        block.copyFrom(all.channelRange(std::clamp(*keptChannel_, 0, channels - 1), 1));
    else
        foldChannels(all, block.first(all.frames()));
    return all.frames();
}

Frame ZVAudioConverter::toOutputFrames(Frame inputFrames) const
{
    const double inputRate = input().format().sampleRate;
    return inputRate == outputRate_ ? inputFrames
                                    : std::llround(double(inputFrames) * outputRate_ / inputRate);
}

int ZVAudioConverter::workingChannels() const
{
    return std::min(inputFormat_.channelsPerFrame, target_.channelsPerFrame);
}
