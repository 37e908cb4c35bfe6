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

#include <dlfcn.h>

namespace {

/// A plug-in's library stays loaded once it has run: many keep tables and pools until the process ends,
/// which each unloading after the last instance, and loading again for the next, would lose.
void keepLibraryLoaded(const LilvPlugin* plugin)
{
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    char* path = library ? lilv_file_uri_parse(lilv_node_as_uri(library), nullptr) : nullptr;
    if (!path)
        return;
    if (void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(handle);
    lilv_free(path);
}

/// Refuses a plug-in that asks for any of the nodes that is not offered.
void requireOnly(LilvNodes* asked, const std::set<std::string>& offered, const QString& name)
{
    QString missing;
    LILV_FOREACH(nodes, entry, asked)
    {
        const char* uri = lilv_node_as_uri(lilv_nodes_get(asked, entry));
        if (missing.isEmpty() && !offered.contains(uri))
            missing = QString::fromUtf8(uri);
    }
    lilv_nodes_free(asked);
    if (!missing.isEmpty())
        throw UnitError(QObject::tr("“%1” needs what this program does not offer (%2).")
                            .arg(name, missing)
                            .toStdString());
}

int logPrint(LV2_Log_Handle, LV2_URID, const char* format, va_list arguments)
{
    char line[1024];
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    qCInfo(ZVLogger).noquote() << "LV2:" << QString::fromUtf8(line).trimmed();
    return length;
}

int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = logPrint(handle, type, format, arguments);
    va_end(arguments);
    return length;
}

} // namespace

Lv2Unit::Lv2Unit(Lv2Plugins& plugins, const LilvPlugin* plugin, const UnitDescription& description)
    : Lv2Unit(plugins, plugin, description, [&] {
        Layout layout;
        layout.parameters = describeLayout(plugins, plugin, layout.ports);
        return layout;
    }())
{
}

Lv2Unit::Lv2Unit(Lv2Plugins& plugins, const LilvPlugin* plugin, const UnitDescription& description,
                 Layout layout)
    : Unit(description, std::move(layout.parameters))
    , plugins_(plugins)
    , plugin_(plugin)
    , ports_(std::move(layout.ports))
{
    LilvWorld* world = plugins.world();
    static const std::set<std::string> supported{LV2_URID__map,
                                                 LV2_URID__unmap,
                                                 LV2_OPTIONS__options,
                                                 LV2_BUF_SIZE__boundedBlockLength,
                                                 LV2_WORKER__schedule,
                                                 LV2_LOG__log,
                                                 LV2_STATE__loadDefaultState,
                                                 LV2_STATE__threadSafeRestore,
                                                 LV2_CORE__isLive,
                                                 LV2_CORE__hardRTCapable,
                                                 LV2_CORE__inPlaceBroken};
    requireOnly(lilv_plugin_get_required_features(plugin), supported, description.name);
    static const std::set<std::string> offered{LV2_BUF_SIZE__minBlockLength, LV2_BUF_SIZE__maxBlockLength,
                                               LV2_BUF_SIZE__nominalBlockLength, LV2_BUF_SIZE__sequenceSize,
                                               LV2_PARAMETERS__sampleRate};
    const Lv2Node requiredOption(world, LV2_OPTIONS__requiredOption);
    requireOnly(lilv_plugin_get_value(plugin, requiredOption.node), offered, description.name);
}

void* Lv2Unit::handle() const
{
    return instances_.empty() ? nullptr : instances_.front()->handle;
}

uint32_t Lv2Unit::portCount() const
{
    return uint32_t(ports_.size());
}

int Lv2Unit::parameterOfPort(uint32_t port) const
{
    return port < ports_.size() ? ports_[port].parameter : -1;
}

Lv2Unit::~Lv2Unit()
{
    if (!instances_.empty())
        release();
}

void Lv2Unit::connect(Instance& instance, int index, int channels)
{
    using Type = Port::Type;
    const bool perChannel = instancesFor(channels) > 1;
    instance.controls.assign(ports_.size(), 0.0f);
    instance.atoms.resize(ports_.size());
    instance.scratch.resize(ports_.size());
    for (uint32_t port = 0; port < ports_.size(); ++port) {
        const Port& entry = ports_[port];
        void* buffer = nullptr;
        switch (entry.type) {
        case Type::audioIn:
        case Type::audioOut: {
            const int channel = perChannel ? index : entry.channel;
            AudioBuffer& buffers = entry.type == Type::audioIn ? inputs_ : outputs_;
            if (channel < buffers.block().channels()) {
                buffer = buffers.block().channel(channel).data();
            } else {
                instance.scratch[port].assign(std::size_t(maximalBlock_), 0.0f);
                buffer = instance.scratch[port].data();
            }
            break;
        }
        case Type::silentIn:
        case Type::cvIn: buffer = silence_.data(); break;
        case Type::cvOut:
        case Type::scratch:
            instance.scratch[port].assign(std::size_t(std::max(maximalBlock_, atomCapacity)), 0.0f);
            buffer = instance.scratch[port].data();
            break;
        case Type::atomIn:
        case Type::atomOut:
            instance.atoms[port].assign(std::size_t(entry.atomBytes) / sizeof(uint64_t) + 1, 0);
            buffer = instance.atoms[port].data();
            break;
        case Type::controlIn:
        case Type::controlOut: buffer = &instance.controls[port]; break;
        }
        lilv_instance_connect_port(instance.instance, port, buffer);
    }
}

Frame Lv2Unit::prepare(double sampleRate, int channels, Frame maximalBlockFrames)
{
    maximalBlock_ = int32_t(std::min<Frame>(maximalBlockFrames, 1 << 20));
    sequenceSize_ = ports_.empty() ? atomCapacity : std::ranges::max(ports_, {}, &Port::atomBytes).atomBytes;
    rate_ = float(sampleRate);
    Lv2Plugins& plugins = plugins_;
    const auto urid = [&](const char* uri) { return plugins.map(uri); };
    const LV2_URID intType = urid(LV2_ATOM__Int);
    sequenceType_ = urid(LV2_ATOM__Sequence);
    chunkType_ = urid(LV2_ATOM__Chunk);
    options_ = {
        {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
         &minimalBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
         &maximalBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), intType,
         &maximalBlock_},
        {LV2_OPTIONS_INSTANCE, 0, urid(LV2_BUF_SIZE__sequenceSize), sizeof(int32_t), intType, &sequenceSize_},
        {LV2_OPTIONS_INSTANCE, 0, urid(LV2_PARAMETERS__sampleRate), sizeof(float), urid(LV2_ATOM__Float),
         &rate_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};

    const bool ontoOne = mixesIntoOne(channels);
    inputs_.reshape(ontoOne ? description().audioInputs : channels, maximalBlock_).clear();
    outputs_.reshape(ontoOne ? description().audioOutputs : channels, maximalBlock_).clear();
    silence_.assign(std::size_t(std::max(maximalBlock_, atomCapacity)), 0.0f);

    const int count = instancesFor(channels);
    const auto held = plugins.lock();
    for (int index = 0; index < count; ++index) {
        auto instance = std::make_unique<Instance>();
        Instance& self = *instance;
        self.schedule = {&self, [](LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
                             auto& worker = *static_cast<Instance*>(handle);
                             if (!worker.worker)
                                 return LV2_WORKER_ERR_UNKNOWN;
                             // Nothing here runs in an audio callback, so the work is done at once.
                             return worker.worker->work(
                                 worker.handle,
                                 [](LV2_Worker_Respond_Handle respond, uint32_t bytes, const void* answer) {
                                     static_cast<Instance*>(respond)->responses.emplace_back(
                                         static_cast<const char*>(answer), qsizetype(bytes));
                                     return LV2_WORKER_SUCCESS;
                                 },
                                 &worker, size, data);
                         }};
        self.log = {&self, logPrintf, logPrint};
        self.mapFeature = {LV2_URID__map, plugins.mapFeature()};
        self.unmapFeature = {LV2_URID__unmap, plugins.unmapFeature()};
        self.optionsFeature = {LV2_OPTIONS__options, options_.data()};
        self.boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        self.defaultStateFeature = {LV2_STATE__loadDefaultState, nullptr};
        self.scheduleFeature = {LV2_WORKER__schedule, &self.schedule};
        self.logFeature = {LV2_LOG__log, &self.log};
        self.features = {
            &self.mapFeature,      &self.unmapFeature, &self.optionsFeature,      &self.boundedFeature,
            &self.scheduleFeature, &self.logFeature,   &self.defaultStateFeature, nullptr};

        self.instance = lilv_plugin_instantiate(plugin_, sampleRate, self.features.data());
        if (!self.instance) {
            release();
            throw UnitError(QObject::tr("“%1” could not be started.").arg(description().name).toStdString());
        }
        keepLibraryLoaded(plugin_);
        self.handle = lilv_instance_get_handle(self.instance);
        self.worker = static_cast<const LV2_Worker_Interface*>(
            lilv_instance_get_extension_data(self.instance, LV2_WORKER__interface));
        instances_.push_back(std::move(instance));
        connect(self, index, channels);
    }

    if (lilv_plugin_has_feature(plugin_, Lv2Node(plugins.world(), LV2_STATE__loadDefaultState).node)) {
        if (LilvState* defaults = lilv_state_new_from_world(plugins.world(), plugins.mapFeature(),
                                                            lilv_plugin_get_uri(plugin_))) {
            for (const auto& instance : instances_)
                lilv_state_restore(defaults, instance->instance, nullptr, nullptr, 0,
                                   instance->features.data());
            lilv_state_free(defaults);
        }
    }
    for (const auto& instance : instances_) {
        if (!pendingState_.isEmpty())
            restoreInto(*instance, pendingState_);
        lilv_instance_activate(instance->instance);
    }

    // The latency port tells only after a run.
    Frame latency = 0;
    const bool reports = std::ranges::any_of(ports_, &Port::reportsLatency);
    if (reports) {
        inputs_.block().clear();
        runInstances(std::min<Frame>(maximalBlock_, 256));
        for (std::size_t port = 0; port < ports_.size(); ++port)
            if (ports_[port].reportsLatency)
                latency = std::max<Frame>(latency, std::lround(instances_[0]->controls[port]));
        for (const auto& instance : instances_) {
            lilv_instance_deactivate(instance->instance);
            lilv_instance_activate(instance->instance);
        }
    }
    return latency;
}

void Lv2Unit::release()
{
    // Plug-ins make and free plans of libraries such as FFTW, which are not safe across threads, as they
    // start and stop: so these steps take turns with every other instance, as instantiation does.
    const auto held = plugins_.lock();
    for (const auto& instance : instances_) {
        lilv_instance_deactivate(instance->instance);
        lilv_instance_free(instance->instance);
    }
    instances_.clear();
}

void Lv2Unit::clearHistory()
{
    const auto held = plugins_.lock();
    for (const auto& instance : instances_) {
        lilv_instance_deactivate(instance->instance);
        lilv_instance_activate(instance->instance);
    }
}

void Lv2Unit::runInstances(Frame frames)
{
    using Type = Port::Type;
    for (const auto& instance : instances_) {
        for (std::size_t port = 0; port < ports_.size(); ++port) {
            const Port& entry = ports_[port];
            if (entry.type == Type::controlIn)
                instance->controls[port] = entry.parameter >= 0 ? parameterValue(entry.parameter)
                                           : entry.sampleRate   ? rate_
                                                                : entry.fixedValue;
            else if (entry.type == Type::atomIn || entry.type == Type::atomOut) {
                auto* atoms = reinterpret_cast<LV2_Atom_Sequence*>(instance->atoms[port].data());
                atoms->atom.type = entry.type == Type::atomIn ? sequenceType_ : chunkType_;
                atoms->atom.size = entry.type == Type::atomIn ? sizeof(LV2_Atom_Sequence_Body)
                                                              : uint32_t(entry.atomBytes) - sizeof(LV2_Atom);
                atoms->body = {0, 0};
            }
        }
        lilv_instance_run(instance->instance, uint32_t(frames));

        if (instance->worker) {
            for (const QByteArray& response : instance->responses)
                instance->worker->work_response(instance->handle, uint32_t(response.size()),
                                                response.constData());
            instance->responses.clear();
            if (instance->worker->end_run)
                instance->worker->end_run(instance->handle);
        }
    }
    const Instance& first = *instances_.front();
    for (std::size_t port = 0; port < ports_.size(); ++port) {
        if (ports_[port].type != Type::controlOut)
            continue;
        if (ports_[port].parameter >= 0)
            reportParameter(ports_[port].parameter, first.controls[port]);
        if (ports_[port].reportsLatency)
            reportLatency(std::lround(first.controls[port]));
    }
}

bool Lv2Unit::canProcessChannels(int channels) const
{
    const int inputs = description().audioInputs;
    const int outputs = description().audioOutputs;
    return Unit::canProcessChannels(channels) || (channels > 1 && inputs == 1 && outputs == channels)
           || (channels == 1 && inputs >= 1 && outputs >= 1);
}

bool Lv2Unit::mixesIntoOne(int channels) const
{
    return channels == 1 && (description().audioInputs > 1 || description().audioOutputs > 1);
}

int Lv2Unit::instancesFor(int channels) const
{
    return channels > 1 && description().audioInputs == 1 && description().audioOutputs == 1 ? channels : 1;
}

Unit::RenderStatus Lv2Unit::run(AudioBlock output, PullInput input)
{
    const Frame frames = output.frames();
    const AudioBlock ports = inputs_.block().first(frames);
    const AudioBlock in = ports.channelRange(0, output.channels());
    input(in);
    // One channel is heard on every input of a plug-in that has more.
    for (int port = in.channels(); port < ports.channels(); ++port)
        std::ranges::copy(in.channel(0), ports.channel(port).begin());
    // A plug-in with one input and more outputs hears the channels mixed.
    if (description().audioInputs == 1 && in.channels() > 1 && description().audioOutputs > 1) {
        const auto mixed = in.channel(0);
        for (int channel = 1; channel < in.channels(); ++channel)
            std::ranges::transform(mixed, in.channel(channel), mixed.begin(), std::plus());
        for (float& sample : mixed)
            sample /= float(in.channels());
    }
    std::fill_n(silence_.begin(), frames, 0.0f);
    runInstances(frames);
    const AudioBlock produced = outputs_.block().first(frames);
    if (produced.channels() == output.channels()) {
        output.copyFrom(produced);
        return RenderStatus::Rendered;
    }
    // More outputs than channels only for one channel, which hears them mixed.
    const auto mixed = output.channel(0);
    std::ranges::copy(produced.channel(0), mixed.begin());
    for (int channel = 1; channel < produced.channels(); ++channel)
        std::ranges::transform(mixed, produced.channel(channel), mixed.begin(), std::plus());
    for (float& sample : mixed)
        sample /= float(produced.channels());
    return RenderStatus::Rendered;
}
