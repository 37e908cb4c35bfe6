#include "app/preferences/TempFilesPrefsPanel.h"

#include "app/widgets/PanelForm.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/TempFilesFolder.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/UserDefaults.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QSocketNotifier>
#include <QStorageInfo>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr quint64 gigabyte = quint64(1) << 30;

/// Tells when file systems are mounted or unmounted: the kernel marks the mount table as changed.
class MountWatcher final : public QObject {
public:
    MountWatcher(QObject* parent, std::function<void()> changed)
        : QObject(parent)
        , descriptor_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC))
    {
        if (descriptor_ < 0)
            return;
        auto* notifier = new QSocketNotifier(descriptor_, QSocketNotifier::Exception, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, changed = std::move(changed)] {
            // Reading to the end clears the mark.
            char buffer[4096];
            ::lseek(descriptor_, 0, SEEK_SET);
            while (::read(descriptor_, buffer, sizeof buffer) > 0) {}
            changed();
        });
    }
    ~MountWatcher() override
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
    }

private:
    int descriptor_;
};

} // namespace

QString ZVTempFilesPrefsPanel::sizeText(quint64 bytes)
{
    if (bytes > gigabyte - 1)
        return localized("%0.1lf GB", double(bytes) / double(gigabyte));
    return localized("%d MB", qint64(bytes >> 20));
}

std::vector<ZVTempFilesPrefsPanel::Row>
ZVTempFilesPrefsPanel::buildVolumesList(const std::vector<MountedVolume>& volumes, bool localOnly)
{
    const QString unknown = localized("N/A");
    std::vector<Row> rows{
        {localized("Default volume"), unknown, unknown, "default", false, false, true},
        {localized("Largest volume"), unknown, unknown, "largest", false, false, true},
    };
    for (const MountedVolume& volume : volumes) {
        if (volume.name.isEmpty() || !volume.browsable || (localOnly && !volume.local))
            continue;
        const QStorageInfo storage(volume.path);
        rows.push_back({volume.name, sizeText(quint64(std::max<qint64>(0, storage.bytesTotal()))),
                        sizeText(quint64(std::max<qint64>(0, volume.availableBytes))), volume.identifier(),
                        !volume.local, volume.readOnly, false});
    }
    return rows;
}

ZVTempFilesPrefsPanel::ZVTempFilesPrefsPanel()
{
    rebuild();
}

void ZVTempFilesPrefsPanel::rebuild()
{
    rows_ = buildVolumesList(mountedVolumes(), defaults().boolForKey(setting::noNetworkedVolumes));
    fillTable();
}

QWidget* ZVTempFilesPrefsPanel::makeView()
{
    auto* view = new QWidget;
    QBoxLayout* layout = paneLayout(*view, "Sounds that do not fit in memory, and every undo step, are kept "
                                           "in temporary files. Choose the volume that holds them.");

    table_ = new QTableWidget(0, 3);
    setUpChoiceTable(*table_, {"Volume", "Size", "Free"}, "Volumes");
    QObject::connect(table_, &QTableWidget::cellClicked, table_, [this](int row) { choose(row); });
    QObject::connect(table_, &QTableWidget::currentCellChanged, table_, [this](int row) { choose(row); });
    layout->addWidget(table_, 1);

    volumeView_ = new QLabel;
    volumeView_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(volumeView_);

    auto* noNetwork = new QCheckBox(localized("Leave out network volumes"));
    bindControl(noNetwork, BoundValues::userDefaults(), setting::noNetworkedVolumes);
    layout->addWidget(noNetwork);
    layout->addWidget(explanationLabel("Network volumes are slow for temporary files. Read-only volumes are "
                                       "shown in red and cannot be chosen."));

    defaults().observe({setting::noNetworkedVolumes}, view, [this] {
        rebuild();
        selectDefault();
    });
    defaults().observe({setting::tempFilesVolumeUUID}, view, [this] { updateVolumeName(); });
    new MountWatcher(view, [this] { rebuild(); });
    fillTable();
    return view;
}

void ZVTempFilesPrefsPanel::fillTable()
{
    if (!table_)
        return;
    const QSignalBlocker quiet(table_);
    table_->setRowCount(int(rows_.size()));
    const bool dark = ZVKorvaneController::isDark();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const Row& volume = rows_[std::size_t(row)];
        const auto items = setChoiceRow(*table_, row, {volume.name, volume.size, volume.free}, volume.bold);
        for (std::size_t column = 0; column < items.size(); ++column) {
            QTableWidgetItem* item = items[column];
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (volume.network)
                item->setForeground(dark ? QColor(Qt::cyan) : QColor(Qt::blue));
            else if (volume.unavailable)
                item->setForeground(QColor(Qt::red));
            if (volume.unavailable)
                item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        }
    }
}

void ZVTempFilesPrefsPanel::willSelect()
{
    active_ = true;
    selectDefault();
}

void ZVTempFilesPrefsPanel::selectDefault()
{
    updateVolumeName();
    if (!table_ || !defaults().value(setting::tempFilesVolumeUUID).isValid())
        return;
    const QString chosen = defaults().stringForKey(setting::tempFilesVolumeUUID);
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.uuid == chosen; });
    const QSignalBlocker quiet(table_);
    table_->selectRow(found == rows_.end() ? 0 : int(found - rows_.begin()));
}

void ZVTempFilesPrefsPanel::choose(int row)
{
    if (!active_ || row < 0 || row >= std::ssize(rows_) || rows_[std::size_t(row)].unavailable)
        return;
    defaults().setValue(setting::tempFilesVolumeUUID, rows_[std::size_t(row)].uuid);
    updateVolumeName();
}

void ZVTempFilesPrefsPanel::updateVolumeName()
{
    if (!volumeView_)
        return;
    const QString root = tempFilesVolume();
    const auto volume = volumeOf(root);
    volumeView_->setText(
        localized("In use: %@ (%@)", volume && !volume->name.isEmpty() ? volume->name : root, root));
}
