#pragma once

#include "app/recording/InputDescription.h"

#include <vector>

// The devices of the sound server as inputs to record from, each with the factory of its sources.

/// A choice of a device list, with its factory; the system entry gets one that stands for no device.
InputDescription inputDescriptionFor(const DeviceDescription& description,
                                     DKDirection direction = DKDirection::Input);

/// The system entry, then a choice for each port of each input device.
std::vector<InputDescription> inputDeviceList();

/// The input that the settings hold, else the system's default.
InputDescription defaultInputDeviceDescription();
