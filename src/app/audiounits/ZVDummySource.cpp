#include "app/audiounits/ZVDummySource.h"

void ZVDummySource::setSource(SourcePtr source)
{
    const std::scoped_lock lock(mutex_);
    ZVBasicAudioTransformer::setSource(std::move(source));
}

void ZVDummySource::setBasicSource(SourcePtr source)
{
    const std::scoped_lock lock(mutex_);
    basicSource_ = std::move(source);
}

void ZVDummySource::start()
{
    ZVBasicAudioTransformer::start();
    running_ = true;
}

void ZVDummySource::stop()
{
    running_ = false;
    ZVBasicAudioTransformer::stop();
}

Frame ZVDummySource::retrieveData(AudioBlock block)
{
    const std::scoped_lock lock(mutex_);
    if (bypass_ && basicSource_)
        return basicSource_->retrieveData(block);
    return ZVBasicAudioTransformer::retrieveData(block);
}
