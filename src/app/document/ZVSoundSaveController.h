#pragma once

#include "framework/core/Metadata.h"
#include "framework/model/ReadableTrack.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QFileDialog;
class QPushButton;
class ZVSoundFormat;

/// What a person chose in a save panel.
struct SaveChoice {
    QString path;
    /// None when no format can write.
    const ZVSoundFormat* format = nullptr;
    Metadata metadata;
    /// The format's settings were confirmed, and have to be encoded anew.
    bool settingsChosen = false;
};

/// What a save in a format with these settings loses besides what the format cannot hold; the flag says
/// that the settings were chosen, so that the sound is encoded anew.
using MoreLosses = std::function<QStringList(const ZVSoundFormat&, const Metadata&, bool)>;

/// Runs the save panel with the format accessory until a name is confirmed, the losses included.
/// `baseName` gets the format's extension; `folder` may be empty. None when the person cancelled or
/// `stillWanted` no longer holds when the panel closes.
std::optional<SaveChoice> runSavePanel(QWidget* parent, const QString& title, Metadata metadata,
                                       const ZVSoundFormat* format, ReadableTracks tracks,
                                       const QString& folder, const QString& baseName,
                                       const std::function<bool()>& stillWanted = {},
                                       MoreLosses moreLosses = {});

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
    /// Named in the warning with the format's own losses.
    void setMoreLosses(MoreLosses moreLosses);

    /// Adds the accessory to a panel of Qt's own and keeps the panel's extension with the format.
    void setSavePanel(QFileDialog* panel);
    /// The panel names a folder for several files: the name it takes gets no extension.
    void setNamesFolder(bool namesFolder) { namesFolder_ = namesFolder; }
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
    bool namesFolder_ = false;
    const ZVSoundFormat* format_ = nullptr;
    Metadata metadata_;
    bool settingsChosen_ = false;
    ReadableTracks tracks_;
    MoreLosses moreLosses_;
    QStringList warning_;
};
