#pragma once

#include "framework/pipeline/SourceGroup.h"

/// Puts the channels of some sources side by side, in order. It ends with the shortest.
class ZVSourceCombiner final : public SourceGroup {
public:
    /// Throws if the sources' rates differ by more than 0.1 Hz.
    explicit ZVSourceCombiner(std::vector<SourcePtr> sources);

    static std::shared_ptr<ZVSourceCombiner> combine(std::vector<SourcePtr> sources);

    DKStreamDescription format() const override { return format_; }
    Frame retrieveData(AudioBlock block) override;
    Frame currentPos() const override;
    Frame approximateFrames() const override;
    double approximatePos() const override;

private:
    DKStreamDescription format_{.channelsPerFrame = 0};
};
