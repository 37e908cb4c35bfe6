#pragma once

#include <QObject>

/// Tells that the stored channel maps of a device have changed, so that whatever routes by them takes
/// them up again. Main thread.
class DeviceInfoNotice final : public QObject {
    Q_OBJECT

public:
    static DeviceInfoNotice& shared()
    {
        static DeviceInfoNotice notice;
        return notice;
    }

    void post() { emit changeDeviceInfo(); }

signals:
    void changeDeviceInfo();

private:
    DeviceInfoNotice() = default;
};
