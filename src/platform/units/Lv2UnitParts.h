#pragma once

// What a running plug-in is made of: its ports as this program lays them out, and the copies that run.
// Shared by the files of Lv2Unit alone.

#include "platform/units/Lv2Plugins.h"
#include "platform/units/Lv2Unit.h"

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/worker/worker.h>

#include <QByteArray>

#include <string>
#include <vector>

constexpr int32_t atomCapacity = 8192;

struct Lv2Unit::Port {
    enum class Type {
        audioIn,
        audioOut,
        controlIn,
        controlOut,
        cvIn,
        cvOut,
        atomIn,
        atomOut,
        silentIn,
        scratch
    };
    Type type = Type::scratch;
    /// Which main channel an audio port carries.
    int channel = -1;
    int parameter = -1;
    bool reportsLatency = false;
    /// For a control input that is not shown: the value it always gets, or the sample rate.
    float fixedValue = 0;
    bool sampleRate = false;
    /// The room of an atom port.
    int32_t atomBytes = atomCapacity;
    std::string symbol;
};

struct Lv2Unit::Layout {
    std::vector<Port> ports;
    std::vector<UnitParameter> parameters;
};

/// One running copy of the plug-in, with what it is connected to.
struct Lv2Unit::Instance {
    LilvInstance* instance = nullptr;
    LV2_Handle handle = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms;
    std::vector<std::vector<float>> scratch;

    const LV2_Worker_Interface* worker = nullptr;
    std::vector<QByteArray> responses;
    LV2_Worker_Schedule schedule{};
    LV2_Log_Log log{};
    LV2_Feature scheduleFeature{};
    LV2_Feature logFeature{};
    LV2_Feature mapFeature{};
    LV2_Feature unmapFeature{};
    LV2_Feature optionsFeature{};
    LV2_Feature boundedFeature{};
    LV2_Feature defaultStateFeature{};
    std::vector<const LV2_Feature*> features;
};

/// How the plug-in's ports are laid out, with a parameter for each control input that is shown.
std::vector<UnitParameter> describeLayout(Lv2Plugins& plugins, const LilvPlugin* plugin,
                                          std::vector<Lv2Unit::Port>& ports);
