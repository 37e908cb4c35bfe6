#include "platform/devices/DKHardware.h"

#include "platform/devices/PulseConnection.h"

DKHardware& DKHardware::shared()
{
    return PulseConnection::shared().hardware();
}

void DKHardware::whileSignalsWait(const std::function<void()>& work)
{
    const PulseConnection::Lock held;
    work();
}
