#pragma once

#include "framework/pipeline/SourceGroup.h"

/// The sum of some sources, as long as the longest. It is not clipped.
class ZVMixerSource : public SourceGroup {
public:
    /// Sources of another rate or other channels are converted.
    explicit ZVMixerSource(const DKStreamDescription& format, std::vector<SourcePtr> sources = {});

    /// Only while stopped.
    void setSources(std::vector<SourcePtr> sources);

    DKStreamDescription format() const override { return format_; }
    Frame retrieveData(AudioBlock block) override;
    Frame currentPos() const override;
    Frame approximateFrames() const override;
    double approximatePos() const override;

private:
    DKStreamDescription format_;
    AudioBuffer addend_;
};
