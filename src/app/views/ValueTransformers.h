#pragma once

#include "framework/model/ZVTrack.h"

#include <QObject>

#include <optional>

/// Frame counts as time text in the person's unit, at the rate and tempo of the current track, and
/// back. One for the whole program; main thread.
class ZVSelectionTransformer final : public QObject {
    Q_OBJECT

public:
    static ZVSelectionTransformer& sharedInstance();

    /// Whose rate and tempo the texts use; before any, 44100 frames a second and no tempo.
    void setCurrentTrack(const TrackPtr& track);
    float rate() const { return rate_; }
    float beats() const { return beats_; }

    /// None for none.
    std::optional<QString> transformedValue(std::optional<Frame> frames) const;
    std::optional<Frame> reverseTransformedValue(const std::optional<QString>& text) const;

signals:
    /// Fields that show frames as text should write them again.
    void changed();

private:
    ZVSelectionTransformer() = default;

    float rate_ = 44100;
    float beats_ = 0;
    QMetaObject::Connection soundChanged_;
};

/// A position with the rate and tempo it is counted in, as the transport shows it.
struct PositionValue {
    Frame pos = 0;
    float rate = 44100;
    float bpm = 0;
};
std::optional<QString> positionText(const std::optional<PositionValue>& position);

/// A sample rate typed with or without "Hz", in any case: whole numbers only, never by the locale.
std::optional<int> parseSampleRate(const QString& text);
