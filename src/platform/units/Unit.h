#pragma once

#include "platform/devices/AudioBlock.h"
#include "platform/units/UnitDescription.h"
#include "platform/units/UnitParameter.h"

#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

/// One instance of an effect plug-in: its parameters, its state, its latency and bypass, and rendering.
///
/// Threads: one thread at a time initialises, resets and renders it (a pulling thread, never an audio
/// callback). Parameter values and bypass may change from any thread at any time and take effect with
/// the next block. `state`, `setState` and `factoryPresets` may be called from any thread; they wait
/// for a block being rendered. The instance may be destroyed on any thread that is not rendering it.
class Unit {
public:
    enum class RenderStatus {
        Rendered,
        /// Nothing was rendered because the plug-in is not ready yet; try the same block again.
        NotReady,
        /// The block is longer than the plug-in takes; try a shorter one.
        TooManyFrames,
    };

    /// Where `render` takes its input from: fills the start of the block, which has the unit's channels,
    /// and returns the frames filled. Fewer than asked for means that the input has ended; the rest of the
    /// block is then silent. A light reference to a callable that outlives the call of `render`.
    class PullInput {
    public:
        template <typename Callable>
        PullInput(Callable& callable) // NOLINT: converting on purpose, as a function parameter
            : object_(&callable)
            , call_([](void* object, AudioBlock block) {
                return Frame((*static_cast<Callable*>(object))(block));
            })
        {
        }
        Frame operator()(AudioBlock block) const { return call_(object_, block); }

    private:
        void* object_;
        Frame (*call_)(void*, AudioBlock);
    };

    /// Keys of `state`.
    static constexpr auto portsKey = "ports";
    static constexpr auto internalStateKey = "state";

    virtual ~Unit();
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    const UnitDescription& description() const { return description_; }

    const std::vector<UnitParameter>& parameters() const { return parameters_; }
    /// -1 when none has that symbol.
    int parameterIndex(const QString& symbol) const;
    /// Any thread. An output parameter gives the value of the last block rendered.
    float parameterValue(int index) const;
    /// Any thread. The value is held to the parameter's range; output parameters ignore it.
    void setParameterValue(int index, float value);
    /// Unknown symbols give 0 and are ignored.
    float parameterValue(const QString& symbol) const;
    void setParameterValue(const QString& symbol, float value);

    /// Whether it can work on sound of that many channels: when it has as many inputs and outputs, or
    /// one of each, since a one-channel plug-in runs once for each channel.
    virtual bool canProcessChannels(int channels) const;

    /// Readies it for the rate and channels, at no cost when it is ready for them. Blocks rendered later
    /// may have any length. Throws `UnitError`, leaving it uninitialised.
    void initialise(double sampleRate, int channels, Frame maximalBlockFrames = defaultBlockFrames);
    bool initialised() const { return initialised_; }
    double sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    /// The longest block that `render` takes.
    Frame maximalBlockFrames() const { return maximalBlockFrames_; }

    /// The frames by which the output lags behind the input. Known once initialised. Bypass keeps it, so
    /// that switching bypass never shifts the sound.
    Frame latency() const { return latency_; }

    /// Any thread. While bypassed the input passes unchanged, but delayed by the latency.
    bool bypass() const { return bypass_; }
    void setBypass(bool bypass) { bypass_ = bypass; }

    /// Forgets the sound that went before, as after a jump. Only while initialised.
    void reset();

    /// Fills the whole output, pulling input as it needs it. Throws `UnitError` when the plug-in fails.
    RenderStatus render(AudioBlock output, PullInput input);
    /// Processes the block in place; for effects that keep the number of frames.
    void process(AudioBlock block);

    /// The settings as a property list: parameter values by symbol under `portsKey`, and whatever else
    /// the plug-in keeps under `internalStateKey`.
    QVariantMap state() const;
    /// Applies what it knows of a state, at once: values of unknown symbols are left out, missing ones
    /// keep their value. Throws `UnitError` when the plug-in refuses its part.
    void setState(const QVariantMap& state);
    virtual std::vector<UnitPreset> factoryPresets() const { return {}; }

    static constexpr Frame defaultBlockFrames = 4096;

protected:
    Unit(UnitDescription description, std::vector<UnitParameter> parameters);

    /// Readies the plug-in; throws `UnitError`. Returns the latency, measured as the plug-in reports it.
    virtual Frame prepare(double sampleRate, int channels, Frame maximalBlockFrames) = 0;
    virtual void release() {}
    virtual void clearHistory() = 0;
    /// Renders at most the maximal block. Parameter values are read with `parameterValue`.
    virtual RenderStatus run(AudioBlock output, PullInput input) = 0;
    /// Called while nothing renders.
    virtual QVariantMap saveInternalState() const { return {}; }
    virtual void restoreInternalState(const QVariantMap&) {}

    /// For output parameters, and for plug-ins that report a new latency while running.
    void reportParameter(int index, float value);
    void reportLatency(Frame frames);

private:
    const UnitDescription description_;
    const std::vector<UnitParameter> parameters_;
    std::unique_ptr<std::atomic<float>[]> values_;

    mutable std::mutex rendering_;
    bool initialised_ = false;
    double sampleRate_ = 0;
    int channels_ = 0;
    Frame maximalBlockFrames_ = 0;
    std::atomic<Frame> latency_ = 0;
    std::atomic<bool> bypass_ = false;

    /// The delay that bypass keeps, one line for each channel.
    AudioBuffer bypassLine_;
    Frame bypassPosition_ = 0;
};
