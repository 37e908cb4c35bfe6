#pragma once

#include "platform/devices/AudioBlock.h"
#include "platform/devices/DKStreamDescription.h"

#include <QStringList>

#include <optional>

enum class DKDirection { Output, Input };

/// A sink or a source of the sound server, as it was when it was looked up. An output's monitor is an input.
///
/// Any thread. The setters return at once and show in the next look-up; `DKHardware` tells of changes.
/// Without a sound server there are no devices.
struct DKDevice {
    /// A socket of the device, such as its headphones or its line input.
    struct DataSource {
        QString id;
        QString name;
        /// Whether anything is plugged in, if the device can tell.
        std::optional<bool> connected;

        bool operator==(const DataSource&) const = default;
    };

    static constexpr Frame minBufferSizeInFrames = 64;
    static constexpr Frame maxBufferSizeInFrames = 8192;
    /// The device types that stand for whatever is the default at the time of the look-up.
    static constexpr auto defaultOutputType = "defaultOutput";
    static constexpr auto defaultInputType = "defaultInput";
    /// What the devices of our virtual output and its capture are called; never where our own sound goes.
    static constexpr auto virtualDevicePrefix = "KorvaneVD_";

    static std::vector<DKDevice> allDevices();
    static std::optional<DKDevice> deviceWithID(unsigned id);
    static std::optional<DKDevice> deviceWithUID(const QString& uid);
    /// Finds a device by its `deviceType`, or failing that another of the same model.
    static std::optional<DKDevice> deviceWithType(const QString& type);
    static std::optional<DKDevice> defaultOutputDevice();
    static std::optional<DKDevice> defaultInputDevice();

    /// Never 0, and never given to another device while the program runs.
    unsigned deviceID = 0;
    /// The server's name for it, which outlasts the session.
    QString deviceUID;
    QString deviceName;
    QString deviceManufacturer;
    /// Empty for a device that is no piece of hardware.
    QString modelUID;
    /// How it is attached: "pci", "usb", "bluetooth", "firewire", "network", "virtual" and the like, or
    /// empty.
    QString transportType;
    DKDirection direction = DKDirection::Output;
    bool isDefault = false;
    bool isMonitor = false;

    /// What the hardware runs at. That is the server's choice, and cannot be set.
    DKStreamDescription physicalFormat;
    /// The server's channel positions, and their names for a person.
    std::vector<int> channelPositions;
    QStringList channelNames;

    std::vector<DataSource> dataSources;
    std::optional<DataSource> dataSource;

    /// One for each channel; 1 leaves the level unchanged.
    std::vector<float> volumes;
    bool isMuted = false;
    /// How much a stream opened on it moves at a time.
    Frame bufferSizeInFrames = 0;

    /// Identifies the device in the settings.
    QString deviceType() const;
    int channelsForDirection(DKDirection wanted) const
    {
        return wanted == direction ? int(volumes.size()) : 0;
    }
    double nominalSampleRate() const { return physicalFormat.sampleRate; }

    // Volume channels count from 1; channel 0 is the master, which keeps their balance.
    bool hasVolume(int channel) const { return channel >= 0 && channel <= std::ssize(volumes); }
    float volumeForChannel(int channel) const;
    void setVolume(float volume, int channel) const;
    static float volumeInDecibelsForVolume(float volume);

    void setMute(bool mute) const;
    /// Takes a data source's `name`; one that the device does not have is ignored.
    void setDataSource(const QString& name) const;
    /// Holds for streams that this program opens from now on.
    void setDeviceBufferSizeInFrames(Frame frames) const;

    bool operator==(const DKDevice&) const = default;
};
