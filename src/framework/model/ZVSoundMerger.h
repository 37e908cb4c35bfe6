#pragma once

#include "framework/model/ZVSoundSelection.h"
#include "framework/pipeline/ZVAudioTransformer.h"

/// Takes the selected channels from one source and the rest from another of the same format. It is as
/// long as the longer; the other goes on as silence.
class ZVSoundMerger final : public ZVBasicAudioTransformer {
public:
    ZVSoundMerger(SourcePtr selected, SourcePtr untouched, const ZVSoundSelection& selection);

    void start() override;
    void stop() override;
    Frame retrieveData(AudioBlock block) override;

private:
    SourcePtr untouched_;
    ZVSoundSelection selection_;
    AudioBuffer scratch_;
};

/// Only the selected channels of a source.
SourcePtr pickSelectedChannels(SourcePtr source, const ZVSoundSelection& selection);

/// The reverse: the source's channels in the selected places among that many, the others silent.
SourcePtr spreadToSelectedChannels(SourcePtr source, const ZVSoundSelection& selection, int channels);
