#pragma once

#include "framework/playback/DevicePlayer.h"

/// Plays a source from its beginning, as a dialog's preview does.
class ZVSoundPlayer final : public DevicePlayer, public Bypassable {
    Q_OBJECT

public:
    explicit ZVSoundPlayer(SourcePtr source = {}, QObject* parent = nullptr);

    /// Stops playing.
    void setSource(SourcePtr source);

    /// Whether the source is `Bypassable`. If it is not, `bypass` stays false.
    bool canBypass() const { return bool(bypassable_); }
    bool bypass() const override { return bypassable_ && bypassable_->bypass(); }
    void setBypass(bool bypass) override;

private:
    std::shared_ptr<Bypassable> bypassable_;
};
