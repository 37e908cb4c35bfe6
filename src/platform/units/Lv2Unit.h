#pragma once

#include "platform/units/Lv2Plugins.h"

#include <QByteArray>

#include <lv2/options/options.h>
#include <lv2/worker/worker.h>

typedef struct LilvInstanceImpl LilvInstance;

/// An LV2 plug-in as a unit. Every port is connected: side chains and CV inputs get silence, atom ports
/// empty sequences. A one-channel plug-in runs as one instance for each channel; sound of one channel
/// goes to every input of a plug-in with more, and its outputs are mixed back into one. The host gives the
/// URID map, options with the block bounds and rate, a worker that works at once, and the plug-in's state.
class Lv2Unit final : public Unit {
public:
    Lv2Unit(Lv2Plugins& plugins, const LilvPlugin* plugin, const UnitDescription& description);
    ~Lv2Unit() override;

    std::vector<UnitPreset> factoryPresets() const override;
    /// Also a plug-in with one input and as many outputs as channels, which hears them mixed, and any
    /// plug-in with audio in and out on one channel.
    bool canProcessChannels(int channels) const override;

    const LilvPlugin* plugin() const { return plugin_; }
    /// The first instance, while initialised; null otherwise.
    void* handle() const;
    uint32_t portCount() const;
    /// -1 for a port that is no parameter.
    int parameterOfPort(uint32_t port) const;

    struct Port;
    struct Instance;

private:
    struct Layout;
    Lv2Unit(Lv2Plugins& plugins, const LilvPlugin* plugin, const UnitDescription& description, Layout layout);

    Frame prepare(double sampleRate, int channels, Frame maximalBlockFrames) override;
    void release() override;
    void clearHistory() override;
    RenderStatus run(AudioBlock output, PullInput input) override;
    QVariantMap saveInternalState() const override;
    void restoreInternalState(const QVariantMap& state) override;

    /// One for each channel when the plug-in has one of each.
    int instancesFor(int channels) const;
    /// Whether one channel is spread over more inputs, or gathered from more outputs.
    bool mixesIntoOne(int channels) const;
    void connect(Instance& instance, int index, int channels);
    void runInstances(Frame frames);
    void restoreInto(Instance& instance, const QVariantMap& state);

    Lv2Plugins& plugins_;
    const LilvPlugin* plugin_;
    std::vector<Port> ports_;
    std::vector<std::unique_ptr<Instance>> instances_;
    QVariantMap pendingState_;
    mutable std::optional<std::vector<UnitPreset>> presets_;

    int32_t minimalBlock_ = 1;
    int32_t maximalBlock_ = 0;
    int32_t sequenceSize_ = 0;
    float rate_ = 0;
    /// Mapped once, so that a run does not wait on the map that every instantiation takes.
    LV2_URID sequenceType_ = 0;
    LV2_URID chunkType_ = 0;
    std::vector<LV2_Options_Option> options_;

    AudioBuffer inputs_;
    AudioBuffer outputs_;
    std::vector<float> silence_;
};
