#pragma once

#include "app/recording/ZVRecorderSource.h"
#include "platform/devices/DKAudioBuffer.h"

#include <QMutex>

/// A recorder source whose producer pushes audio from its own thread (a device's callback, a decoder)
/// into a ring that the engine's pulls empty, waiting for data. It also keeps the meters.
///
/// `pushData` is for one producer thread at a time, and is safe on a real-time one: it takes no lock,
/// allocates nothing and never waits; what finds no room is lost and counted as an overrun. The blocks
/// it takes are native floats at `interRate` with the configuration's channels; others are dropped.
/// A producer that can go on no longer calls `fail` (any thread but the real-time one).
class ZVBufferedRecorderSource : public ZVRecorderSource {
    Q_OBJECT

public:
    static constexpr Frame ringFrames = 245'760;

    ZVBufferedRecorderSource();
    ~ZVBufferedRecorderSource() override;

    /// Replaces the ring, keeping the source streaming if it was.
    void setConfiguration(int configuration) override;
    /// Opens an empty ring and clears a past failure, then the base.
    bool startStreaming() override;
    /// The base, then closes the ring, which releases a waiting pull.
    bool stopStreaming() override;

    void pushData(AudioBlock block) override;
    /// Waits until there is data, the source stops streaming or the input fails.
    Frame retrieveData(AudioBlock block) override;

    /// Ends the input: pulls give what the ring holds, then throw a `ZVError` with the reason. An empty
    /// reason is one the person was told before.
    void fail(const QString& reason);

protected:
    /// A new ring for the configuration's channels, streaming again if it was.
    void resetBuffer();

private:
    struct Ring;
    class RingUse;

    void makeRing();
    void replaceRing(std::unique_ptr<Ring> ring);
    void logOverruns(const DKAudioBuffer& ring);

    // The producer and the consumer reach the ring without a lock; a replaced one lives on until the
    // last of them has left it.
    std::atomic<Ring*> ring_ = nullptr;
    std::unique_ptr<Ring> ownedRing_;

    std::atomic<std::int64_t> overruns_ = 0;
    std::int64_t lastOverrunReport_ = 0;

    mutable QMutex failureLock_;
    QString failure_;
    std::atomic<bool> failed_ = false;
};
