#pragma once

#include "framework/pipeline/ZVAudioTransformer.h"

#include <vector>

using TransformerPtr = std::shared_ptr<ZVBasicAudioTransformer>;

/// An ordered list of transformers as one: each pulls from the one before it, the first from the source.
/// An empty chain passes its source through unchanged.
class ZVChainEffect final : public ZVBasicAudioTransformer {
public:
    explicit ZVChainEffect(std::vector<TransformerPtr> chain);

    const std::vector<TransformerPtr>& chain() const { return chain_; }
    bool empty() const { return chain_.empty(); }

    void setSource(SourcePtr source) override;

    DKStreamDescription format() const override;
    void start() override;
    void stop() override;
    Frame retrieveData(AudioBlock block) override;
    bool starved() const override;
    void jumpTo(Frame position) override;
    Frame currentPos() const override;
    Frame approximateFrames() const override;
    double approximatePos() const override;

private:
    ZVAudioSource& last() const;

    std::vector<TransformerPtr> chain_;
};
