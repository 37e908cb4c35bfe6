#pragma once

#include "framework/ui/ZVEffectController.h"

class QLineEdit;
class ZVTimePitchEffect;

/// Changes the pitch of the selection, its speed, or both: four linked views of the two (pitch in
/// semitones or percent, speed in percent and as a power of two, and the length that results), a lock
/// that moves them together like a change of playback rate, and a live preview. Main thread.
class ZVPitchSpeedController final : public ZVEffectController {
public:
    ZVPitchSpeedController();
    ~ZVPitchSpeedController() override;

    /// The length at the present speed, as the time display shows lengths; empty without a selection.
    QString resLength() const;
    /// Takes a typed length, which must lie between half and twice the selection's; false otherwise, and
    /// the person is told.
    bool setResLength(const QString& text);
    /// Back to no change.
    void reset();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void preparePreview() override;
    void updateSettings() override;
    void follow(const QString& key);
    void showLength();
    Frame selectionLength() const;

    std::shared_ptr<ZVTimePitchEffect> effect_;
    QLineEdit* lengthField_;
    int inUpdate_ = 0;
};

/// Puts "Change Pitch and Speed..." into the Effects menu, and what repeats it into the actions palette.
void loadPitchSpeedPlug();

/// Changes the front track's selection with these ratios: {"pitch", "speed", "quality"}.
void applyPitchSpeed(const QVariantMap& effectSettings);
