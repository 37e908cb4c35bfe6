#pragma once

#include "framework/pipeline/ZVAudioSource.h"

/// The base of sources that run several others side by side.
class SourceGroup : public ZVAudioSource {
public:
    /// If one source fails to start, none is left running.
    void start() override;
    void stop() override;
    bool starved() const override;
    void jumpTo(Frame position) override;

protected:
    const std::vector<SourcePtr>& members() const { return members_; }
    void setMembers(std::vector<SourcePtr> members) { members_ = std::move(members); }

private:
    std::vector<SourcePtr> members_;
};
