#include "app/audiounits/ZVGenericAUEffect.h"

#include "framework/core/Strings.h"
#include "platform/system/Log.h"

namespace {

/// How often a unit may answer that it is not ready before the pull fails.
constexpr int notReadyAttempts = 1000;

} // namespace

ZVGenericAUEffect::ZVGenericAUEffect(WrapperPtr wrapper, SourcePtr source)
    : ZVBasicAudioTransformer(std::move(source))
    , wrapper_(std::move(wrapper))
{
}

DKStreamDescription ZVGenericAUEffect::format() const
{
    return sourceFormat();
}

void ZVGenericAUEffect::start()
{
    wrapper_->readyFor(format());
    {
        const std::scoped_lock lock(mutex_);
        beginRun();
    }
    ZVBasicAudioTransformer::start();
}

void ZVGenericAUEffect::beginRun()
{
    good_ = true;
    wrapper_->reset();
    maxSlice_ = std::max<Frame>(wrapper_->maxSlice(), 1);
    delay_ = wrapper_->latency();
    doneDelay_ = 0;
    endDelay_ = 0;
    inputEnded_ = false;
    delayBuffer_.reshape(format().channelsPerFrame, maxSlice_);
}

void ZVGenericAUEffect::stop()
{
    ZVBasicAudioTransformer::stop();
}

void ZVGenericAUEffect::jumpTo(Frame position)
{
    const std::scoped_lock lock(mutex_);
    ZVBasicAudioTransformer::jumpTo(position);
    beginRun();
}

Frame ZVGenericAUEffect::retrieveData(AudioBlock block)
{
    if (block.frames() == 0 || block.channels() < 1 || block.channels() > 10)
        return 0;
    const std::scoped_lock lock(mutex_);
    // The latency is dropped first, which can take more than one pull of the source.
    for (;;) {
        const Frame frames = pullOnce(block);
        if (frames > 0 || (inputEnded_ ? endDelay_ >= delay_ : input().starved()))
            return frames;
    }
}

Frame ZVGenericAUEffect::pullOnce(AudioBlock block)
{
    Unit* unit = wrapper_->unit();
    if (!good_ || !unit)
        throw ZVError(localized("The Audio Unit %@ could not be loaded.", wrapper_->name()));

    const Frame wanted = block.frames();
    Frame available = inputEnded_ ? 0 : input().retrieveData(block);
    if (available == 0 && !inputEnded_ && !input().starved())
        inputEnded_ = true;
    if (available == 0 && !inputEnded_)
        return 0;

    // Only once the input is used up is the tail rendered from silence; a short pull is no end.
    Frame toRender = available;
    if (inputEnded_) {
        const Frame tail = std::min(wanted, delay_ - endDelay_);
        endDelay_ += tail;
        toRender = tail;
        block.first(tail).clear();
        available = 0;
    }

    Frame taken = 0;
    Frame produced = 0;
    int notReady = 0;
    while (toRender > 0) {
        const bool dropping = doneDelay_ < delay_;
        Frame slice = std::min(maxSlice_, toRender);
        if (dropping)
            slice = std::min(slice, delay_ - doneDelay_);
        const AudioBlock output =
            dropping ? delayBuffer_.reshape(block.channels(), slice) : block.slice(produced, slice);
        auto pull = [&](AudioBlock in) {
            const Frame frames = std::min(in.frames(), available - taken);
            if (frames > 0)
                in.copyFrom(block.slice(taken, frames));
            taken += std::max<Frame>(frames, 0);
            return std::max<Frame>(frames, 0);
        };

        Unit::RenderStatus status;
        const Frame takenBefore = taken;
        try {
            status = unit->render(output, Unit::PullInput(pull));
        } catch (const std::exception& error) {
            good_ = false;
            qCInfo(ZVLogger) << "got" << error.what();
            throw ZVError(QString::fromUtf8(error.what()));
        }
        if (status == Unit::RenderStatus::Rendered) {
            if (dropping)
                doneDelay_ += slice;
            else
                produced += slice;
            toRender -= slice;
            notReady = 0;
            continue;
        }
        taken = takenBefore;
        if (status == Unit::RenderStatus::TooManyFrames && maxSlice_ > 1) {
            maxSlice_ /= 2;
            continue;
        }
        if (status == Unit::RenderStatus::NotReady && ++notReady < notReadyAttempts) {
            qCInfo(ZVLogger) << "frames missing...";
            continue;
        }
        good_ = false;
        throw ZVError(localized("The Audio Unit %@ does not render.", wrapper_->name()));
    }
    return produced;
}
