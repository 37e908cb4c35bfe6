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

QVariantMap Lv2Unit::saveInternalState() const
{
    if (instances_.empty())
        return pendingState_;
    const Instance& first = *instances_.front();
    const auto* state = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(first.instance, LV2_STATE__interface));
    if (!state)
        return {};
    struct Saving {
        Lv2Plugins& plugins;
        QVariantMap values;
    } saving{plugins_, {}};
    state->save(
        first.handle,
        [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
           uint32_t flags) {
            auto& into = *static_cast<Saving*>(handle);
            const char* keyUri = into.plugins.unmap(key);
            const char* typeUri = into.plugins.unmap(type);
            if (!keyUri || !typeUri)
                return LV2_STATE_ERR_UNKNOWN;
            into.values.insert(
                QString::fromUtf8(keyUri),
                QVariantMap{{"type", QString::fromUtf8(typeUri)},
                            {"value", QByteArray(static_cast<const char*>(value), qsizetype(size))},
                            {"flags", int(flags)}});
            return LV2_STATE_SUCCESS;
        },
        &saving, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, first.features.data());
    return saving.values;
}

void Lv2Unit::restoreInternalState(const QVariantMap& state)
{
    pendingState_ = state;
    for (const auto& instance : instances_)
        restoreInto(*instance, state);
}

void Lv2Unit::restoreInto(Instance& instance, const QVariantMap& state)
{
    const auto* interface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance.instance, LV2_STATE__interface));
    if (!interface)
        return;
    struct Value {
        QByteArray bytes;
        LV2_URID type;
        uint32_t flags;
    };
    std::map<LV2_URID, Value> values;
    for (auto entry = state.begin(); entry != state.end(); ++entry) {
        const QVariantMap value = entry.value().toMap();
        values[plugins_.map(entry.key().toUtf8().constData())] = {
            value.value("value").toByteArray(),
            plugins_.map(value.value("type").toString().toUtf8().constData()),
            uint32_t(value.value("flags").toInt())};
    }
    const LV2_State_Status status = interface->restore(
        instance.handle,
        [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
           uint32_t* flags) -> const void* {
            const auto& from = *static_cast<std::map<LV2_URID, Value>*>(handle);
            const auto found = from.find(key);
            if (found == from.end())
                return nullptr;
            *size = std::size_t(found->second.bytes.size());
            *type = found->second.type;
            *flags = found->second.flags;
            return found->second.bytes.constData();
        },
        &values, 0, instance.features.data());
    if (status != LV2_STATE_SUCCESS)
        throw UnitError(QObject::tr("“%1” refused its settings.").arg(description().name).toStdString());
}

std::vector<UnitPreset> Lv2Unit::factoryPresets() const
{
    const auto held = plugins_.lock();
    if (presets_)
        return *presets_;
    LilvWorld* world = plugins_.world();
    const Lv2Node presetClass(world, LV2_PRESETS__Preset);
    const Lv2Node label(world, "http://www.w3.org/2000/01/rdf-schema#label");
    std::vector<UnitPreset> presets;
    LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass.node);
    LILV_FOREACH(nodes, entry, related)
    {
        const LilvNode* preset = lilv_nodes_get(related, entry);
        lilv_world_load_resource(world, preset);
        LilvState* state = lilv_state_new_from_world(world, plugins_.mapFeature(), preset);
        if (!state)
            continue;
        struct Collect {
            Lv2Plugins& plugins;
            QVariantMap ports;
        } collect{plugins_, {}};
        lilv_state_emit_port_values(
            state,
            [](const char* symbol, void* handle, const void* value, uint32_t size, uint32_t type) {
                auto& into = *static_cast<Collect*>(handle);
                const char* typeUri = into.plugins.unmap(type);
                double number = 0;
                if (typeUri && std::string_view(typeUri) == LV2_ATOM__Float && size == sizeof(float))
                    number = *static_cast<const float*>(value);
                else if (typeUri && std::string_view(typeUri) == LV2_ATOM__Double && size == sizeof(double))
                    number = *static_cast<const double*>(value);
                else if (typeUri
                         && (std::string_view(typeUri) == LV2_ATOM__Int
                             || std::string_view(typeUri) == LV2_ATOM__Bool)
                         && size == sizeof(int32_t))
                    number = *static_cast<const int32_t*>(value);
                else
                    return;
                into.ports.insert(QString::fromUtf8(symbol), number);
            },
            &collect);
        LilvNode* name = lilv_world_get(world, preset, label.node, nullptr);
        presets.push_back(
            {name ? lv2Text(name) : lv2Text(preset).section('#', -1), {{portsKey, collect.ports}}});
        lilv_node_free(name);
        lilv_state_free(state);
    }
    lilv_nodes_free(related);
    std::ranges::sort(presets, {}, &UnitPreset::name);
    presets_ = presets;
    return presets;
}
