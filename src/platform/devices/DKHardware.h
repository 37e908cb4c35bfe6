#pragma once

#include <QObject>

#include <functional>

/// Tells of changes to the sound devices. The signals come from the audio thread, so connect them with
/// a receiver, on whose thread they then arrive.
class DKHardware final : public QObject {
    Q_OBJECT

public:
    /// The first call starts connecting to the sound server, and does not wait for it. A server that is
    /// missing, or goes away, is tried again every second.
    static DKHardware& shared();
    /// Runs `work` while the audio thread, which emits these signals, is kept out. A direct connection
    /// made off the main thread belongs in it: Qt hands a new connection to an emitting thread through
    /// unordered atomics, so this lock is what orders the slot's captures before its first call. Not on
    /// the audio thread.
    static void whileSignalsWait(const std::function<void()>& work);

signals:
    void deviceListDidChange();
    void defaultDeviceDidChange();
    void deviceDidDie(unsigned deviceID);
    /// Its volumes, muting, sockets, format or anything else.
    void deviceDidChange(unsigned deviceID);

private:
    friend class PulseConnection;
    DKHardware() = default;
};
