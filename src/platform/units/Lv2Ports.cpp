#include "platform/units/Lv2Unit.h"

#include "platform/system/Log.h"
#include "platform/units/Lv2Nodes.h"
#include "platform/units/Lv2UnitParts.h"
#include "platform/units/UnitError.h"

#include <QObject>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>

#include <cmath>
#include <cstdarg>
#include <set>

namespace {

/// The symbol of a unit that a port's range is in, from its description or else the common ones.
QString unitSymbol(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port)
{
    const Lv2Node unitKey(world, LV2_UNITS__unit);
    LilvNodes* units = lilv_port_get_value(plugin, port, unitKey.node);
    QString symbol;
    if (units && lilv_nodes_size(units) > 0) {
        const LilvNode* unit = lilv_nodes_get_first(units);
        const Lv2Node symbolKey(world, LV2_UNITS__symbol);
        LilvNode* found = lilv_world_get(world, unit, symbolKey.node, nullptr);
        symbol = lv2Text(found);
        lilv_node_free(found);
        if (symbol.isEmpty() && lilv_node_is_uri(unit)) {
            static const std::map<QString, QString> common{{"db", "dB"},
                                                           {"hz", "Hz"},
                                                           {"khz", "kHz"},
                                                           {"ms", "ms"},
                                                           {"s", "s"},
                                                           {"pc", "%"},
                                                           {"cent", "cents"},
                                                           {"bpm", "BPM"},
                                                           {"degree", "°"},
                                                           {"oct", "octaves"},
                                                           {"semitone12TET", "semitones"},
                                                           {"frame", "frames"}};
            const QString name = lv2Text(unit).section('#', -1);
            if (const auto match = common.find(name); match != common.end())
                symbol = match->second;
        }
    }
    lilv_nodes_free(units);
    return symbol;
}

} // namespace

std::vector<UnitParameter> describeLayout(Lv2Plugins& plugins, const LilvPlugin* plugin,
                                          std::vector<Lv2Unit::Port>& ports)
{
    using Type = Lv2Unit::Port::Type;
    LilvWorld* world = plugins.world();
    const Lv2Node audio(world, LV2_CORE__AudioPort), control(world, LV2_CORE__ControlPort),
        cv(world, LV2_CORE__CVPort), atom(world, LV2_ATOM__AtomPort), input(world, LV2_CORE__InputPort),
        sideChain(world, LV2_CORE_PREFIX "isSideChain"), toggled(world, LV2_CORE__toggled),
        integer(world, LV2_CORE__integer), enumeration(world, LV2_CORE__enumeration),
        logarithmic(world, LV2_PORT_PROPS__logarithmic), notOnGui(world, LV2_PORT_PROPS__notOnGUI),
        designation(world, LV2_CORE__designation), latency(world, LV2_CORE__latency),
        reportsLatency(world, LV2_CORE__reportsLatency), enabled(world, LV2_CORE__enabled),
        freeWheeling(world, LV2_CORE__freeWheeling), sampleRate(world, LV2_PARAMETERS__sampleRate),
        minimumSize(world, LV2_RESIZE_PORT__minimumSize);

    std::vector<UnitParameter> parameters;
    int inputs = 0;
    int outputs = 0;
    const uint32_t count = lilv_plugin_get_num_ports(plugin);
    ports.resize(count);
    for (uint32_t index = 0; index < count; ++index) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        Lv2Unit::Port& entry = ports[index];
        entry.symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
        const bool isInput = lilv_port_is_a(plugin, port, input.node);
        const auto has = [&](const Lv2Node& property) {
            return lilv_port_has_property(plugin, port, property.node);
        };

        if (lilv_port_is_a(plugin, port, audio.node)) {
            if (has(sideChain)) {
                entry.type = isInput ? Type::silentIn : Type::scratch;
            } else {
                entry.type = isInput ? Type::audioIn : Type::audioOut;
                entry.channel = isInput ? inputs++ : outputs++;
            }
        } else if (lilv_port_is_a(plugin, port, cv.node)) {
            entry.type = isInput ? Type::cvIn : Type::cvOut;
        } else if (lilv_port_is_a(plugin, port, atom.node)) {
            entry.type = isInput ? Type::atomIn : Type::atomOut;
            LilvNodes* sizes = lilv_port_get_value(plugin, port, minimumSize.node);
            if (sizes && lilv_nodes_size(sizes) > 0 && lilv_node_is_int(lilv_nodes_get_first(sizes)))
                entry.atomBytes =
                    std::clamp(lilv_node_as_int(lilv_nodes_get_first(sizes)), atomCapacity, 1 << 24);
            lilv_nodes_free(sizes);
        } else if (lilv_port_is_a(plugin, port, control.node)) {
            entry.type = isInput ? Type::controlIn : Type::controlOut;
            LilvNode *defaultNode = nullptr, *minimumNode = nullptr, *maximumNode = nullptr;
            lilv_port_get_range(plugin, port, &defaultNode, &minimumNode, &maximumNode);
            const float minimum = minimumNode ? lilv_node_as_float(minimumNode) : 0.0f;
            const float maximum = maximumNode ? lilv_node_as_float(maximumNode) : std::max(minimum, 1.0f);
            const float defaultValue = defaultNode ? lilv_node_as_float(defaultNode) : minimum;
            lilv_node_free(defaultNode);
            lilv_node_free(minimumNode);
            lilv_node_free(maximumNode);
            entry.fixedValue = defaultValue;

            LilvNodes* designations = lilv_port_get_value(plugin, port, designation.node);
            const LilvNode* designated = designations ? lilv_nodes_get_first(designations) : nullptr;
            const bool isLatency = designated && lilv_node_equals(designated, latency.node);
            if (designated && lilv_node_equals(designated, enabled.node))
                entry.fixedValue = 1;
            else if (designated && lilv_node_equals(designated, freeWheeling.node))
                entry.fixedValue = 0;
            else if (designated && lilv_node_equals(designated, sampleRate.node))
                entry.sampleRate = true;
            lilv_nodes_free(designations);

            if (!isInput && (isLatency || has(reportsLatency))) {
                entry.reportsLatency = true;
                continue;
            }
            if (designated || (isInput && has(notOnGui)))
                continue;

            UnitParameter parameter{.symbol = QString::fromStdString(entry.symbol),
                                    .name = lv2Text(Lv2Node(lilv_port_get_name(plugin, port)).node),
                                    .minimum = minimum,
                                    .maximum = maximum,
                                    .defaultValue = std::clamp(defaultValue, std::min(minimum, maximum),
                                                               std::max(minimum, maximum)),
                                    .toggled = has(toggled),
                                    .integer = has(integer),
                                    .enumeration = has(enumeration),
                                    .logarithmic = has(logarithmic) && minimum > 0 && maximum > 0,
                                    .output = !isInput,
                                    .unit = unitSymbol(world, plugin, port)};
            if (LilvScalePoints* points = lilv_port_get_scale_points(plugin, port)) {
                LILV_FOREACH(scale_points, point, points)
                {
                    const LilvScalePoint* scalePoint = lilv_scale_points_get(points, point);
                    parameter.scalePoints.push_back(
                        {lilv_node_as_float(lilv_scale_point_get_value(scalePoint)),
                         lv2Text(lilv_scale_point_get_label(scalePoint))});
                }
                lilv_scale_points_free(points);
                std::ranges::sort(parameter.scalePoints, {}, &UnitScalePoint::value);
            }
            entry.parameter = int(parameters.size());
            parameters.push_back(std::move(parameter));
        }
    }
    return parameters;
}
