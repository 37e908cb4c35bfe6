#pragma once

// Making and comparing sounds and tracks.

#include "framework/model/ZVMarkerList.h"
#include "framework/model/ZVTrack.h"
#include "support/Signals.h"

/// `bytes` is the size of a sample; 4 keeps floats as they are.
SoundData dataOf(const Planes& planes, float rate = 44100, int bytes = 4);
SoundPtr soundOf(const Planes& planes, float rate = 44100, int bytes = 4);
TrackPtr trackOf(const Planes& planes, float rate = 44100, int bytes = 4);

Planes planesOf(const SoundData& data);
Planes planesOf(const ReadableSound& sound);
Planes planesOf(const ReadableTrack& track);

/// Stores a setting for the length of a scope.
class ScopedSetting {
public:
    ScopedSetting(QString key, const QVariant& value);
    ~ScopedSetting();
    Q_DISABLE_COPY_MOVE(ScopedSetting)

private:
    QString key_;
    QVariant previous_;
};

/// The least that gives tracks undo and markers, without a document. Access is granted at once.
class TestOwner final : public TrackOwner, public ExclusiveAccess {
public:
    TestOwner() { markers.setUndoManager(&undo); }

    /// The markers follow the track's edits from now on.
    TrackPtr own(TrackPtr track);

    ZVUndoManager& undoManager() override { return undo; }
    ExclusiveAccess& accessController() override { return *this; }
    AccessGuard accessWithTask(ZVProcessing& task) override;
    bool beingAccessed() const override { return grants_ > 0; }

    ZVUndoManager undo{this};
    ZVMarkerList markers;

private:
    std::atomic<int> grants_ = 0;
};

void PrintTo(const ZVSoundSelection& selection, std::ostream* stream);
void PrintTo(const Gap& gap, std::ostream* stream);
void PrintTo(const ZVVolume& point, std::ostream* stream);
