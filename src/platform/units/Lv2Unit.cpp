#include "platform/units/Lv2Unit.h"

#include "platform/system/Log.h"
#include "platform/units/Lv2Nodes.h"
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

constexpr int32_t atomCapacity = 8192;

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

namespace {

std::vector<UnitParameter> describeLayout(Lv2Plugins& plugins, const LilvPlugin* plugin,
                                          std::vector<Lv2Unit::Port>& ports);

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

namespace {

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

} // namespace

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
            if (channel < channels) {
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

    inputs_.reshape(channels, maximalBlock_).clear();
    outputs_.reshape(channels, maximalBlock_).clear();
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
    return Unit::canProcessChannels(channels)
           || (channels > 1 && description().audioInputs == 1 && description().audioOutputs == channels);
}

int Lv2Unit::instancesFor(int channels) const
{
    return channels > 1 && description().audioInputs == 1 && description().audioOutputs == 1 ? channels : 1;
}

Unit::RenderStatus Lv2Unit::run(AudioBlock output, PullInput input)
{
    const Frame frames = output.frames();
    const AudioBlock in = inputs_.block().first(frames);
    input(in);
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
    output.copyFrom(outputs_.block().first(frames));
    return RenderStatus::Rendered;
}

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
