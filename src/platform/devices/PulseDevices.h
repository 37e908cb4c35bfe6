#pragma once

#include "platform/devices/DKDevice.h"

#include <pulse/introspect.h>

// From the server's records to ours. The id, and whether it is the default, are left to the caller.

DKDevice deviceFrom(const pa_sink_info& sink);
DKDevice deviceFrom(const pa_source_info& source);

std::vector<float> volumesOf(const pa_cvolume& levels);
