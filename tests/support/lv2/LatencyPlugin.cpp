// Two plug-ins for the tests: a plain delay of as many frames as its "frames" control says, reported
// through its latency port, one channel in and one out; and a spread of one channel in to two out, times
// minus its hidden "sign" control, which is -1 unless a host feeds it something else.

#include <lv2/core/lv2.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

enum Port { input, output, latency, frames };

struct Delay {
    const float* ports[4] = {};
    float* out = nullptr;
    float* reported = nullptr;
    std::vector<float> line = std::vector<float>(1001, 0.0f);
    std::size_t position = 0;
};

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    return new Delay;
}

void connect(LV2_Handle handle, uint32_t port, void* data)
{
    auto& delay = *static_cast<Delay*>(handle);
    delay.ports[port] = static_cast<const float*>(data);
    if (port == output)
        delay.out = static_cast<float*>(data);
    if (port == latency)
        delay.reported = static_cast<float*>(data);
}

void activate(LV2_Handle handle)
{
    auto& delay = *static_cast<Delay*>(handle);
    std::fill(delay.line.begin(), delay.line.end(), 0.0f);
    delay.position = 0;
}

void run(LV2_Handle handle, uint32_t count)
{
    auto& delay = *static_cast<Delay*>(handle);
    const auto length = std::size_t(std::clamp(*delay.ports[frames], 0.0f, 1000.0f));
    *delay.reported = float(length);
    for (uint32_t index = 0; index < count; ++index) {
        delay.line[delay.position] = delay.ports[input][index];
        delay.out[index] = delay.line[(delay.position + delay.line.size() - length) % delay.line.size()];
        delay.position = (delay.position + 1) % delay.line.size();
    }
}

void cleanup(LV2_Handle handle)
{
    delete static_cast<Delay*>(handle);
}

const LV2_Descriptor descriptor{
    "urn:korvane:tests:latency", instantiate, connect, activate, run, nullptr, cleanup, nullptr};

struct Spread {
    float* ports[4] = {};
};

const LV2_Descriptor spread{"urn:korvane:tests:spread",
                            [](const LV2_Descriptor*, double, const char*,
                               const LV2_Feature* const*) -> LV2_Handle { return new Spread; },
                            [](LV2_Handle handle, uint32_t port, void* data) {
                                static_cast<Spread*>(handle)->ports[port] = static_cast<float*>(data);
                            },
                            nullptr,
                            [](LV2_Handle handle, uint32_t count) {
                                const auto& ports = static_cast<Spread*>(handle)->ports;
                                const float factor = -*ports[3];
                                for (uint32_t index = 0; index < count; ++index)
                                    ports[1][index] = ports[2][index] = ports[0][index] * factor;
                            },
                            nullptr,
                            [](LV2_Handle handle) { delete static_cast<Spread*>(handle); },
                            nullptr};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    return index == 0 ? &descriptor : index == 1 ? &spread : nullptr;
}
