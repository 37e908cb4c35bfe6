#include "app/recording/ZVRecordSettingsController.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/playback/DeviceDescriptions.h"
#include "framework/playback/DeviceInfoNotice.h"
#include "platform/devices/DKHardware.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <bit>
#include <cmath>

namespace {

constexpr std::array sides{channelMap::frontLeft, channelMap::frontRight};

QVariantMap entryFor(const QString& id, int channel)
{
    return {{channelMap::idKey, id}, {channelMap::typeKey, localized(id)}, {channelMap::channelKey, channel}};
}

/// Fills a combo box with texts and picks one, without telling anybody.
void fill(QComboBox& box, const QStringList& texts, int current)
{
    const QSignalBlocker quiet(box);
    QStringList shown;
    for (int index = 0; index < box.count(); ++index)
        shown.append(box.itemText(index));
    if (shown != texts) {
        box.clear();
        box.addItems(texts);
    }
    box.setCurrentIndex(current);
}

} // namespace

ZVRecordSettingsController::ZVRecordSettingsController(QObject* parent)
    : QObject(parent)
{
    // The hardware tells from the audio thread; the receiver brings it here.
    connect(&DKHardware::shared(), &DKHardware::deviceDidChange, this,
            &ZVRecordSettingsController::deviceDidChange, Qt::QueuedConnection);
    connect(
        &DKHardware::shared(), &DKHardware::deviceDidDie, this,
        [this](unsigned deviceID) {
            if (device_ && device_->deviceID == deviceID)
                died();
        },
        Qt::QueuedConnection);
}

ZVRecordSettingsController::~ZVRecordSettingsController()
{
    if (infoWindow_)
        delete infoWindow_.data();
}

void ZVRecordSettingsController::setDevice(const std::optional<DKDevice>& device)
{
    device_ = device ? DKDevice::deviceWithID(device->deviceID) : std::nullopt;
    if (device_) {
        if (channelMap_.isEmpty())
            channelMap_ = defaults().value(mapKey()).toList();

        const int channels = int(channelList().size());
        if (channelMap_.isEmpty())
            channelMap_.append(entryFor(channelMap::frontLeft, 0));
        if (channelMap_.size() < 2)
            channelMap_.append(entryFor(channelMap::frontRight, channels > 1 ? 1 : 0));
        for (QVariant& item : channelMap_) {
            QVariantMap entry = item.toMap();
            entry[channelMap::typeKey] = localized(entry.value(channelMap::idKey).toString());
            if (entry.value(channelMap::channelKey).toInt() >= channels)
                entry[channelMap::channelKey] = 0;
            item = entry;
        }
    }
    emit changed();
}

void ZVRecordSettingsController::setChannel(const QString& id, int channel)
{
    for (QVariant& item : channelMap_) {
        QVariantMap entry = item.toMap();
        if (entry.value(channelMap::idKey) == id) {
            entry[channelMap::channelKey] = channel;
            item = entry;
            return emit changed();
        }
    }
    channelMap_.append(entryFor(id, channel));
    emit changed();
}

QString ZVRecordSettingsController::streamTitle() const
{
    return localized(direction_ == DKDirection::Input ? "Input" : "Output");
}

QString ZVRecordSettingsController::nameAndType() const
{
    if (!device_)
        return {};
    const QString port = portName(device_->transportType);
    return port.isEmpty() ? device_->deviceName : formatText("%@ / %@", {device_->deviceName, port});
}

std::optional<QString> ZVRecordSettingsController::connected() const
{
    if (!device_ || !device_->dataSource || !device_->dataSource->connected)
        return std::nullopt;
    return localized(*device_->dataSource->connected ? "Yes" : "No");
}

QStringList ZVRecordSettingsController::channelList() const
{
    QStringList names;
    if (!device_)
        return names;
    const int channels = device_->channelsForDirection(direction_);
    for (int channel = 0; channel < channels; ++channel) {
        const QString name =
            channel < device_->channelNames.size() ? device_->channelNames[channel] : QString();
        names.append(name.isEmpty() ? QString::number(channel + 1) : name);
    }
    return names;
}

QString ZVRecordSettingsController::procFormat() const
{
    return device_ ? formatLabel(device_->physicalFormat.native()) : QString();
}

QString ZVRecordSettingsController::physFormat() const
{
    return device_ ? formatLabel(device_->physicalFormat) : QString();
}

void ZVRecordSettingsController::setBufferSize(Frame frames)
{
    if (!device_)
        return;
    device_->setDeviceBufferSizeInFrames(frames);
    device_->bufferSizeInFrames = frames;
    emit changed();
}

std::vector<Frame> ZVRecordSettingsController::bufferList() const
{
    return bufferSizes(DKDevice::minBufferSizeInFrames, DKDevice::maxBufferSizeInFrames);
}

QString ZVRecordSettingsController::bufferRange() const
{
    return formatText(
        "%d - %d", {qlonglong(DKDevice::minBufferSizeInFrames), qlonglong(DKDevice::maxBufferSizeInFrames)});
}

QStringList ZVRecordSettingsController::dataSourceList() const
{
    QStringList names;
    if (device_)
        for (const DKDevice::DataSource& source : device_->dataSources)
            names.append(source.name);
    return names;
}

QString ZVRecordSettingsController::dataSource() const
{
    return device_ && device_->dataSource ? device_->dataSource->name : QString();
}

void ZVRecordSettingsController::setDataSource(const QString& name)
{
    if (device_)
        device_->setDataSource(name);
}

std::vector<Frame> ZVRecordSettingsController::bufferSizes(Frame minimum, Frame maximum)
{
    std::vector<Frame> sizes;
    const Frame power = std::llround(std::exp2(std::ceil(std::log2(double(std::max<Frame>(minimum, 1))))));
    if (minimum != power)
        sizes.push_back(minimum);
    for (Frame size = power; size <= maximum; size *= 2)
        sizes.push_back(size);
    if (sizes.empty() || sizes.back() != maximum)
        sizes.push_back(maximum);
    return sizes;
}

QString ZVRecordSettingsController::formatLabel(const DKStreamDescription& format)
{
    return localized(format.channelsPerFrame == 1 ? "%d ch / %d bit" : "%d chs / %d bit",
                     format.channelsPerFrame, format.bitsPerChannel());
}

void ZVRecordSettingsController::runDevice(const std::optional<DKDevice>& device, QWidget* window,
                                           std::function<void(int)> completion)
{
    dead_ = false;
    completion_ = std::move(completion);
    setDevice(device);
    mapBeforeRun_ = channelMap_;
    buildSheet(window);
    infoWindow_->open();
}

void ZVRecordSettingsController::done()
{
    if (device_ && !device_->deviceType().isEmpty()) {
        defaults().setValue(mapKey(), channelMap_);
        DeviceInfoNotice::shared().post();
    }
    finish(1);
}

void ZVRecordSettingsController::died()
{
    if (std::exchange(dead_, true))
        return;
    done();
}

QString ZVRecordSettingsController::mapKey() const
{
    const auto prefix = direction_ == DKDirection::Input ? setting::inputMap : setting::outputMap;
    return prefix + (device_ ? device_->deviceType() : QString());
}

void ZVRecordSettingsController::finish(int result)
{
    // The map stays, for the caller to read; a cancelled sheet leaves it as it found it, so that its
    // changes do not come back with the next run.
    if (result == aborted)
        channelMap_ = mapBeforeRun_;
    device_.reset();
    if (QDialog* sheet = infoWindow_) {
        infoWindow_ = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
    if (auto completion = std::exchange(completion_, nullptr))
        completion(result);
}

void ZVRecordSettingsController::deviceDidChange(unsigned deviceID)
{
    if (!device_ || device_->deviceID != deviceID)
        return;
    if (auto now = DKDevice::deviceWithID(deviceID)) {
        device_ = std::move(now);
        emit changed();
    }
}

void ZVRecordSettingsController::buildSheet(QWidget* window)
{
    if (infoWindow_)
        delete infoWindow_.data();
    auto* sheet = new QDialog(window);
    infoWindow_ = sheet;
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    sheet->setWindowTitle(localized("Device Settings"));
    sheet->setAccessibleName(localized("Device Settings"));
    sheet->setMinimumWidth(420);

    auto* form = new QFormLayout;
    auto* name = new QLabel;
    auto* connection = new QLabel;
    auto* port = new QComboBox;
    auto* rate = new QLabel;
    auto* proc = new QLabel;
    auto* phys = new QLabel;
    auto* buffer = new QComboBox;
    auto* range = new QLabel;
    std::array<QComboBox*, 2> channels{new QComboBox, new QComboBox};

    form->addRow(streamTitle() + ':', name);
    form->addRow(localized("Connected:"), connection);
    form->addRow(localized("Port:"), port);
    form->addRow(localized("Sample rate:"), rate);
    form->addRow(localized("Format:"), proc);
    form->addRow(localized("Device format:"), phys);
    auto* bufferRow = new QHBoxLayout;
    bufferRow->addWidget(buffer);
    bufferRow->addWidget(range);
    form->addRow(localized("Buffer size:"), bufferRow);
    form->addRow(localized("Left channel:"), channels[0]);
    form->addRow(localized("Right channel:"), channels[1]);
    port->setAccessibleName(localized("Port"));
    buffer->setAccessibleName(localized("Buffer size"));
    channels[0]->setAccessibleName(localized("Left channel"));
    channels[1]->setAccessibleName(localized("Right channel"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(sheet);
    layout->addLayout(form);
    layout->addWidget(buttons);

    const auto refresh = [=, this] {
        if (!device_)
            return;
        name->setText(nameAndType());
        // What a device cannot tell, or does not have, is left out.
        connection->setText(connected().value_or(QString()));
        form->setRowVisible(connection, connected().has_value());
        const QStringList sources = dataSourceList();
        fill(*port, sources, int(sources.indexOf(dataSource())));
        form->setRowVisible(port, !sources.isEmpty());
        port->setEnabled(sources.size() > 1);
        rate->setText(localized("%d Hz", qlonglong(std::lround(this->rate()))));
        proc->setText(procFormat());
        phys->setText(physFormat());
        QStringList sizes;
        const auto list = bufferList();
        for (const Frame size : list)
            sizes.append(QString::number(size));
        fill(*buffer, sizes, int(std::ranges::find(list, bufferSize()) - list.begin()));
        range->setText(localized("frames") + ", " + bufferRange());
        for (std::size_t side = 0; side < sides.size(); ++side)
            fill(*channels[side], channelList(), channel(sides[side]));
    };
    refresh();
    connect(this, &ZVRecordSettingsController::changed, sheet, refresh);
    connect(port, &QComboBox::textActivated, sheet, [this](const QString& text) { setDataSource(text); });
    connect(buffer, &QComboBox::activated, sheet,
            [this](int index) { setBufferSize(bufferList().at(std::size_t(index))); });
    for (std::size_t side = 0; side < sides.size(); ++side)
        connect(channels[side], &QComboBox::activated, sheet,
                [this, side](int index) { setChannel(sides[side], index); });
    connect(buttons, &QDialogButtonBox::accepted, sheet, [this] { done(); });
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    connect(sheet, &QDialog::rejected, this, [this] { finish(aborted); });
}
