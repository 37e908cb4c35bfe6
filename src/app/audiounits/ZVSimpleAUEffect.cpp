#include "app/audiounits/ZVSimpleAUEffect.h"

#include "framework/core/Strings.h"
#include "platform/system/Log.h"
#include "platform/units/VarispeedUnit.h"

namespace {

/// How often a unit may answer that it is not ready before the pull fails.
constexpr int notReadyAttempts = 1000;

HolderPtr varispeedHolder()
{
    static const HolderPtr holder = ZVAudioUnitsHolder::holderFor(VarispeedUnit::describe());
    return holder;
}

} // namespace

ZVSimpleAUEffect::ZVSimpleAUEffect(const HolderPtr& factory, SourcePtr source)
    : ZVBasicAudioTransformer(std::move(source))
    , factory_(factory)
    , wrapper_(factory->instantiateNow())
{
}

void ZVSimpleAUEffect::start()
{
    good_ = false;
    inputEnded_ = false;
    wrapper_->readyFor(format());
    wrapper_->reset();
    maxSlice_ = std::max<Frame>(wrapper_->maxSlice(), 1);
    good_ = true;
    ZVBasicAudioTransformer::start();
}

Frame ZVSimpleAUEffect::retrieveData(AudioBlock block)
{
    Unit* unit = wrapper_->unit();
    if (!good_ || !unit)
        throw ZVError(localized("The Audio Unit %@ does not render.", wrapper_->name()));
    if (inputEnded_ || block.frames() == 0)
        return 0;

    auto pull = [&](AudioBlock input) {
        const Frame frames = fillBlock(this->input(), input);
        inputEnded_ = inputEnded_ || frames < input.frames();
        return frames;
    };
    Frame done = 0;
    int notReady = 0;
    while (done < block.frames() && !(inputEnded_ && done > 0)) {
        const Frame slice = std::min(maxSlice_, block.frames() - done);
        Unit::RenderStatus status;
        try {
            status = unit->render(block.slice(done, slice), Unit::PullInput(pull));
        } catch (const std::exception& error) {
            good_ = false;
            qCInfo(ZVLogger) << "Got an error" << error.what();
            throw ZVError(QString::fromUtf8(error.what()));
        }
        if (status == Unit::RenderStatus::Rendered) {
            done += slice;
            notReady = 0;
        } else if (status == Unit::RenderStatus::TooManyFrames && maxSlice_ > 1) {
            maxSlice_ /= 2;
        } else if (status != Unit::RenderStatus::NotReady || ++notReady == notReadyAttempts) {
            good_ = false;
            throw ZVError(localized("The Audio Unit %@ does not render.", wrapper_->name()));
        }
    }
    return done;
}

ZVVarispeed::ZVVarispeed(float speed, SourcePtr source)
    : ZVSimpleAUEffect(varispeedHolder(), std::move(source))
{
    setSpeed(speed);
}

void ZVVarispeed::setSpeed(float speed)
{
    if (speed > VarispeedUnit::maximalRate || speed < VarispeedUnit::minimalRate)
        speed = 1;
    auWrapper()->unit()->setParameterValue(VarispeedUnit::rate, speed);
}

float ZVVarispeed::speed() const
{
    return auWrapper()->unit()->parameterValue(VarispeedUnit::rate);
}
