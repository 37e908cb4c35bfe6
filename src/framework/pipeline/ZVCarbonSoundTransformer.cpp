#include "framework/pipeline/ZVCarbonSoundTransformer.h"

ZVCarbonSoundTransformer::ZVCarbonSoundTransformer(std::shared_ptr<CGenericFilter> filter, SourcePtr source)
    : ZVBasicAudioTransformer(std::move(source))
    , filter_(std::move(filter))
{
    setEffectName(filter_->GetUndoName());
}

void ZVCarbonSoundTransformer::start()
{
    filter_->StartProcessBuffer(format().channelsPerFrame);
    input().start();
    synchronize();
}

void ZVCarbonSoundTransformer::stop()
{
    input().stop();
    filter_->StopProcessBuffer();
}

Frame ZVCarbonSoundTransformer::retrieveData(AudioBlock block)
{
    if (undelivered_.frames() == 0)
        undelivered_ = filter_->nextBlock(input(), bypass_);

    const Frame frames = std::min(block.frames(), undelivered_.frames());
    if (frames > 0) {
        block.copyFrom(undelivered_.first(frames));
        undelivered_ = undelivered_.from(frames);
        position_ += frames;
    }
    return frames;
}

void ZVCarbonSoundTransformer::jumpTo(Frame position)
{
    input().jumpTo(position);
    synchronize();
}

void ZVCarbonSoundTransformer::synchronize()
{
    filter_->SyncPos();
    undelivered_ = {};
    position_ = input().currentPos();
}
