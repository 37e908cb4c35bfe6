#include "platform/devices/DKHardware.h"

#include "platform/devices/PulseConnection.h"

DKHardware& DKHardware::shared()
{
    return PulseConnection::shared().hardware();
}
