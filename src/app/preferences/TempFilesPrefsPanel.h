#pragma once

#include "app/widgets/ZVBasicPrefsPanel.h"
#include "platform/system/Volumes.h"

#include <QCoreApplication>

class QLabel;
class QTableWidget;

/// The volume for temporary files: the home folder's, the one with the most room, or a mounted file
/// system of the person's choice.
class ZVTempFilesPrefsPanel final : public ZVBasicPrefsPanel {
public:
    struct Row {
        QString name;
        QString size;
        QString free;
        /// What the settings store when the row is chosen.
        QString uuid;
        bool network = false;
        bool unavailable = false;
        bool bold = false;
    };

    /// Bytes as "%0.1lf GB" above 2^30 - 1, else as whole "%d MB".
    static QString sizeText(quint64 bytes);
    /// The two symbolic rows, then each browsable, named volume; network ones only with `localOnly` off.
    static std::vector<Row> buildVolumesList(const std::vector<MountedVolume>& volumes, bool localOnly);

    ZVTempFilesPrefsPanel();

    QString identifier() const override { return "ZVTempFilesPrefPane"; }
    QString label() const override { return "Temp Files"; }
    QString iconName() const override { return "tempFiles"; }
    void willSelect() override;
    void didUnselect() override { active_ = false; }

    const std::vector<Row>& volumes() const { return rows_; }
    QTableWidget* tableView() const { return table_; }
    /// Rebuilds the list from the mounted file systems.
    void rebuild();

protected:
    QWidget* makeView() override;

private:
    void fillTable();
    void selectDefault();
    void updateVolumeName();
    void choose(int row);

    std::vector<Row> rows_;
    QTableWidget* table_ = nullptr;
    QLabel* volumeView_ = nullptr;
    bool active_ = false;
};
