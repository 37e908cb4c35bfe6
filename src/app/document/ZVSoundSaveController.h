#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ReadableTrack.h"

#include <QWidget>

class QComboBox;
class QFileDialog;
class QPushButton;
class ZVSoundFormat;

/// The part of every save panel that chooses the format: its pop-up, its settings, and a warning when
/// the format would lose something of the tracks. It holds the format and the metadata that the save is
/// to use. Main thread.
class ZVSoundSaveController final : public QWidget {
    Q_OBJECT

public:
    /// A format that cannot write is replaced by the first that can.
    ZVSoundSaveController(Metadata metadata, const ZVSoundFormat* format, ReadableTracks tracks);

    const ZVSoundFormat* format() const { return format_; }
    void setFormat(const ZVSoundFormat* format);
    const Metadata& metadata() const { return metadata_; }
    /// Whether the person confirmed the format's settings, which then have to be encoded anew.
    bool settingsChosen() const { return settingsChosen_; }
    /// What the format would lose; empty when it is faithful.
    const QStringList& warning() const { return warning_; }

    /// Adds the accessory to a panel of Qt's own and keeps the panel's extension with the format.
    void setSavePanel(QFileDialog* panel);
    /// The format that a file name's extension names, if it is writable, else the chosen one; the
    /// name ends with that format's extension.
    QString confirmName(const QString& path);
    /// Asks whether to go on despite the losses, when the settings want that. False to stay in the panel.
    bool confirmLosses() const;

    static QString warningStringForWarnings(const QStringList& warnings);

private:
    void settings();
    void showWarning() const;

    QComboBox* formatsButton_;
    QPushButton* settingsButton_;
    QPushButton* warningButton_;
    QFileDialog* panel_ = nullptr;
    const ZVSoundFormat* format_ = nullptr;
    Metadata metadata_;
    bool settingsChosen_ = false;
    ReadableTracks tracks_;
    QStringList warning_;
};
