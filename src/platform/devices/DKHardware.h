#pragma once

#include <QObject>

/// Tells of changes to the sound devices. The signals come from the audio thread, so connect them with
/// a receiver, on whose thread they then arrive.
class DKHardware final : public QObject {
    Q_OBJECT

public:
    /// The first call starts connecting to the sound server, and does not wait for it. A server that is
    /// missing, or goes away, is tried again every second.
    static DKHardware& shared();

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
