#pragma once

#include "framework/playback/OutputRouting.h"
#include "platform/devices/DKDevice.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

/// The settings sheet of a device: its port, its formats and rate (which the server sets, so they are
/// only shown), its buffer size, and which of its channels are the left and the right one. It follows the
/// device while it is open, and closes when the device goes. Main thread.
class ZVRecordSettingsController final : public QObject {
    Q_OBJECT

public:
    /// The result of a sheet that was cancelled; its changes to the channel map are not kept.
    static constexpr int aborted = -1001;

    explicit ZVRecordSettingsController(QObject* parent = nullptr);
    ~ZVRecordSettingsController() override;

    void setDirection(DKDirection direction) { direction_ = direction; }
    DKDirection direction() const { return direction_; }

    /// Loads a device, and fits the channel map to it: the map given before, else the stored one, else
    /// left on channel 0 and right on channel 1 (0 for a device of one channel).
    void setDevice(const std::optional<DKDevice>& device);
    const std::optional<DKDevice>& device() const { return device_; }

    /// Entries for `channelMap::frontLeft` and `channelMap::frontRight`.
    void setChannelMap(ChannelMap map) { channelMap_ = std::move(map); }
    const ChannelMap& channelMap() const { return channelMap_; }
    /// Chooses the device's channel for either kind of speaker.
    void setChannel(const QString& id, int channel);
    int channel(const QString& id) const { return channelForType(channelMap_, id); }

    QString streamTitle() const;
    QString nameAndType() const;
    /// "Yes" or "No"; nothing when the device cannot tell.
    std::optional<QString> connected() const;
    double rate() const { return device_ ? device_->nominalSampleRate() : 0; }
    QStringList channelList() const;
    /// What the program exchanges with the device, and what the device runs at.
    QString procFormat() const;
    QString physFormat() const;
    Frame bufferSize() const { return device_ ? device_->bufferSizeInFrames : 0; }
    void setBufferSize(Frame frames);
    std::vector<Frame> bufferList() const;
    QString bufferRange() const;
    QStringList dataSourceList() const;
    QString dataSource() const;
    void setDataSource(const QString& name);

    /// The minimum, unless it is a power of two, then the powers of two above it, then the maximum.
    static std::vector<Frame> bufferSizes(Frame minimum, Frame maximum);
    /// "%d ch / %d bit", or "%d chs / %d bit" for several channels.
    static QString formatLabel(const DKStreamDescription& format);

    /// Opens the sheet over the window. The completion gets 1, or `aborted`.
    void runDevice(const std::optional<DKDevice>& device, QWidget* window,
                   std::function<void(int result)> completion = {});
    /// Stores the channel map for the device, tells whoever routes by it, and closes the sheet.
    void done();
    /// The device went: closes the sheet, once.
    void died();
    QDialog* infoWindow() const { return infoWindow_; }

signals:
    /// Something shown on the sheet changed.
    void changed();

private:
    QString mapKey() const;
    void finish(int result);
    void deviceDidChange(unsigned deviceID);
    void buildSheet(QWidget* window);

    DKDirection direction_ = DKDirection::Input;
    std::optional<DKDevice> device_;
    ChannelMap channelMap_;
    ChannelMap mapBeforeRun_;
    QPointer<QDialog> infoWindow_;
    std::function<void(int)> completion_;
    bool dead_ = false;
};
