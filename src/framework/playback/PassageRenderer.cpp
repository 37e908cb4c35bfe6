#include "framework/playback/PassageRenderer.h"

#include <cmath>
#include <utility>

PassageRenderer::PassageRenderer(double rate)
    : rate_(rate)
    , gentleStep_(float(1 / (startStopFadeSeconds * rate)))
{
}

std::shared_ptr<Passage> PassageRenderer::play(std::shared_ptr<Passage> passage, double fadeSeconds)
{
    changing_ = true;
    leaving_ = leaving_ || !passage;
    fadeStep_ = float(1 / (fadeSeconds * rate_));
    return std::exchange(other_, std::move(passage));
}

void PassageRenderer::render(AudioBlock block, Frame streamFrame)
{
    Frame done = 0;
    while (done < block.frames()) {
        advance();
        if (!flowing_)
            break;
        done += renderCurrent(block.from(done), streamFrame + done);
    }
    block.from(done).clear();
}

void PassageRenderer::advance()
{
    leaving_ = leaving_ || (changing_ && other_->isReady());
    if (leaving_ && (!flowing_ || fade_ <= 0)) {
        std::swap(current_, other_);
        changing_ = leaving_ = flowing_ = false;
    }
    if (!flowing_ && current_ && current_->isReady() && current_->ring.count() > 0) {
        flowing_ = true;
        fade_ = 0;
        volume_ = wantedVolume_;
    }
}

Frame PassageRenderer::renderCurrent(AudioBlock block, Frame streamFrame)
{
    const Frame available = current_->ring.count();
    Frame frames = std::min(block.frames(), available);
    if (leaving_)
        frames = std::min(frames, Frame(std::ceil(fade_ / fadeStep_)));

    block = block.first(frames);
    current_->noteRendered(streamFrame, frames);
    current_->ring.read(block);
    applyGain(block, available);

    if (frames == available) {
        flowing_ = false;
        if (!changing_ && !current_->ring.isClosed())
            ++starvations_;
    }
    return frames;
}

void PassageRenderer::applyGain(AudioBlock block, Frame available)
{
    const float wantedVolume = wantedVolume_;
    const float step = leaving_ ? -fadeStep_ : fadeStep_;
    float* const left = block.channel(0).data();
    float* const right = block.channel(1).data();

    for (Frame frame = 0; frame < block.frames(); ++frame) {
        const float ceiling = std::min(1.0f, float(available - frame - 1) * gentleStep_);
        fade_ = std::clamp(fade_ + step, 0.0f, ceiling);
        volume_ = std::clamp(wantedVolume, volume_ - gentleStep_, volume_ + gentleStep_);
        left[frame] *= fade_ * volume_;
        right[frame] *= fade_ * volume_;
    }
}
