#include "platform/units/Lv2Plugins.h"

#include "platform/units/Lv2Nodes.h"
#include "platform/units/Lv2Unit.h"
#include "platform/units/UnitError.h"

#include <QDir>
#include <QObject>

#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

namespace {

/// The maker as the plug-in names it: its project, else its author.
QString manufacturerOf(LilvWorld* world, const LilvPlugin* plugin)
{
    if (LilvNode* project = lilv_plugin_get_project(plugin)) {
        const Lv2Node doapName(world, "http://usefulinc.com/ns/doap#name");
        LilvNode* name = lilv_world_get(world, project, doapName.node, nullptr);
        QString maker = lv2Text(name);
        lilv_node_free(name);
        lilv_node_free(project);
        if (!maker.isEmpty())
            return maker;
    }
    LilvNode* author = lilv_plugin_get_author_name(plugin);
    const QString maker = lv2Text(author);
    lilv_node_free(author);
    return maker.isEmpty() ? QObject::tr("Unknown maker") : maker;
}

} // namespace

Lv2Plugins& Lv2Plugins::instance()
{
    // Never destroyed: instances on other threads may outlive any order of destruction at exit.
    static Lv2Plugins* const plugins = new Lv2Plugins;
    return *plugins;
}

Lv2Plugins::Lv2Plugins()
    : world_(lilv_world_new())
{
    map_ = {this, [](LV2_URID_Map_Handle handle, const char* uri) {
                return static_cast<Lv2Plugins*>(handle)->map(uri);
            }};
    unmap_ = {this, [](LV2_URID_Unmap_Handle handle, LV2_URID urid) {
                  return static_cast<Lv2Plugins*>(handle)->unmap(urid);
              }};
    lilv_world_load_all(world_);
}

QStringList Lv2Plugins::folders()
{
    const QString path = qEnvironmentVariable("LV2_PATH");
    if (!path.isEmpty())
        return path.split(':', Qt::SkipEmptyParts);
    return {QDir::homePath() + "/.lv2", "/usr/local/lib/lv2", "/usr/lib/lv2"};
}

LV2_URID Lv2Plugins::map(const char* uri)
{
    const std::scoped_lock lock(mapMutex_);
    if (const auto found = urids_.find(std::string_view(uri)); found != urids_.end())
        return found->second;
    uris_.push_back(std::make_unique<std::string>(uri));
    const auto urid = LV2_URID(uris_.size());
    urids_.emplace(*uris_.back(), urid);
    return urid;
}

const char* Lv2Plugins::unmap(LV2_URID urid)
{
    const std::scoped_lock lock(mapMutex_);
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1]->c_str() : nullptr;
}

std::vector<UnitDescription> Lv2Plugins::effects()
{
    const auto held = lock();
    const Lv2Node audio(world_, LV2_CORE__AudioPort);
    const Lv2Node input(world_, LV2_CORE__InputPort);
    const Lv2Node output(world_, LV2_CORE__OutputPort);
    const Lv2Node sideChain(world_, LV2_CORE_PREFIX "isSideChain");
    const Lv2Node instrument(world_, LV2_CORE__InstrumentPlugin);
    const Lv2Node x11(world_, LV2_UI__X11UI);

    std::vector<UnitDescription> found;
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world_);
    LILV_FOREACH(plugins, entry, plugins)
    {
        const LilvPlugin* plugin = lilv_plugins_get(plugins, entry);
        const LilvPluginClass* kind = lilv_plugin_get_class(plugin);
        if (lilv_node_equals(lilv_plugin_class_get_uri(kind), instrument.node) || !lilv_plugin_verify(plugin))
            continue;

        int inputs = 0;
        int outputs = 0;
        for (uint32_t index = 0; index < lilv_plugin_get_num_ports(plugin); ++index) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
            if (!lilv_port_is_a(plugin, port, audio.node)
                || lilv_port_has_property(plugin, port, sideChain.node))
                continue;
            inputs += lilv_port_is_a(plugin, port, input.node) ? 1 : 0;
            outputs += lilv_port_is_a(plugin, port, output.node) ? 1 : 0;
        }
        if (inputs == 0 || outputs == 0)
            continue;

        bool ownView = false;
        LilvUIs* views = lilv_plugin_get_uis(plugin);
        LILV_FOREACH(uis, view, views)
        ownView = ownView || lilv_ui_is_a(lilv_uis_get(views, view), x11.node);
        lilv_uis_free(views);

        LilvNode* name = lilv_plugin_get_name(plugin);
        found.push_back({.kind = UnitDescription::Kind::Lv2,
                         .uri = lv2Text(lilv_plugin_get_uri(plugin)),
                         .name = lv2Text(name),
                         .manufacturer = manufacturerOf(world_, plugin),
                         .category = lv2Text(lilv_plugin_class_get_label(kind)),
                         .audioInputs = inputs,
                         .audioOutputs = outputs,
                         .hasOwnView = ownView});
        lilv_node_free(name);
    }
    return found;
}

std::unique_ptr<Unit> Lv2Plugins::create(const UnitDescription& description)
{
    const auto held = lock();
    const Lv2Node uri(world_, description.uri.toUtf8().constData());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri.node);
    if (!plugin)
        throw UnitError(QObject::tr("“%1” is no longer installed in %2.")
                            .arg(description.name, folders().join(", "))
                            .toStdString());
    return std::make_unique<Lv2Unit>(*this, plugin, description);
}
