#include "app/window/ZVBurningController.h"

#include "app/document/Burning.h"
#include "app/document/ZVSoundDocument.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/tasks/RunTask.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/SettingsForm.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVGenericModalController.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

/// The disc's texts and the pause between its tracks.
class BurnSettingsDialog final : public ZVGenericModalController {
public:
    explicit BurnSettingsDialog(const QVariantMap& settings)
        : ZVGenericModalController("Burn Audio CD")
    {
        values_.setDictionary(settings);
        auto* form = new SettingsForm(values_);
        form->addText(burnKey::title, "Disc title");
        form->addText(burnKey::performer, "Performer");
        form->addText(burnKey::composer, "Composer");
        form->addNumber(burnKey::gaps, "Pause before each track", {.minimum = 0, .maximum = 10, .unit = "s"});
        form->addNote(localized("Without a pause, each track starts on a whole block of the CD."));
        form->addCheckBox(burnKey::hasCDText, "Write CD-Text");
        form->enableWhen(form->addChoice(burnKey::marker, "Marker names give",
                                         {{localized("The title"), 0},
                                          {localized("Performer: Title"), 1},
                                          {localized("Title (Performer)"), 2}}),
                         burnKey::hasCDText);
        form->addText(burnKey::mcn, "Catalogue number");
        content().addWidget(form);
        okButton()->setText(localized("Continue"));
    }

    QVariantMap settings() const { return values_.dictionary(); }

private:
    DictionaryValues values_;
};

/// The drive to burn in.
class BurnDriveDialog final : public ZVGenericModalController {
public:
    BurnDriveDialog(const std::vector<CDDrive>& drives, qint64 blocks)
        : ZVGenericModalController("Burn Audio CD")
        , drive_(new QComboBox)
    {
        for (const CDDrive& drive : drives)
            drive_->addItem(drive.name + " (" + drive.device + ")", drive.device);
        drive_->setAccessibleName(localized("Drive"));
        auto* form = new QFormLayout;
        form->addRow(localized("Drive:"), drive_);
        const qint64 seconds = (blocks + 74) / 75;
        form->addRow(localized("Length:"), new QLabel(localized("%d min %d s", seconds / 60, seconds % 60)));
        content().addLayout(form);
        okButton()->setText(localized("Burn"));
        okButton()->setEnabled(!drives.empty());
        drive_->setEnabled(!drives.empty());
        if (drives.empty())
            content().addWidget(new QLabel(localized("No CD writer was found.")));
        setMinimumWidth(420);
    }

    QString device() const { return drive_->currentData().toString(); }

private:
    QComboBox* drive_;
};

QVariantMap initialSettings(const ZVSoundDocument& document)
{
    QVariantMap settings{{burnKey::gaps, 2}, {burnKey::hasCDText, false}, {burnKey::marker, 0}};
    const QVariantMap stored = defaults().value(burnKey::settings).toMap();
    for (auto entry = stored.begin(); entry != stored.end(); ++entry)
        settings[entry.key()] = entry.value();
    const Metadata& metadata = document.metadata();
    QString title = metadata.value(meta::album).toString();
    if (title.isEmpty())
        title = metadata.value(meta::title).toString();
    if (title.isEmpty() && !document.filePath().isEmpty())
        title = QFileInfo(document.filePath()).completeBaseName();
    if (!title.isEmpty())
        settings[burnKey::title] = title;
    if (metadata.contains(meta::artist))
        settings[burnKey::performer] = metadata.value(meta::artist);
    return settings;
}

} // namespace

ZVBurningController::ZVBurningController(ZVSoundDocument& document, QWidget* window)
    : QObject(window)
    , document_(document)
    , window_(window)
{
}

void ZVBurningController::burnDocument()
{
    {
        const auto refuse = [this](const char* description) {
            ZVErrorPresenter::showMessage(localized("This document cannot be burned to CD"),
                                          localized(description), window_);
        };
        if (document_.length() == 0)
            return refuse("It appears to be empty.");
        if (document_.tracks().size() > 1)
            return refuse("Please flatten it first to a single track.");
        if (document_.accessController().beingAccessed())
            return ZVErrorPresenter::showMessage(
                localized("Forbidden operation"),
                localized("Please wait until all other tasks have finished."), window_);

        presentDialog(std::make_unique<BurnSettingsDialog>(initialSettings(document_)), window_,
                      [this](BurnSettingsDialog& dialog) {
                          const QVariantMap settings = dialog.settings();
                          defaults().setValue(burnKey::settings, settings);
                          std::vector<CDTrack> tracks;
                          try {
                              tracks = prepareTracks(document_.markers().markers(), document_.length(),
                                                     document_.rate(), settings);
                          } catch (const ZVError& error) {
                              return ZVErrorPresenter::presentError(error, window_);
                          }
                          const qint64 blocks = discBlocks(tracks, document_.rate(), settings);
                          presentDialog(std::make_unique<BurnDriveDialog>(cdDrives(), blocks), window_,
                                        [this, tracks, settings, blocks](BurnDriveDialog& drive) {
                                            burn(tracks, settings, blocks, drive.device());
                                        });
                      });
    }
}

void ZVBurningController::burn(const std::vector<CDTrack>& tracks, const QVariantMap& settings, qint64 blocks,
                               const QString& device)
{
    const qint64 capacity = [&] {
        try {
            return cdCapacity(device);
        } catch (const ZVError& error) {
            ZVErrorPresenter::presentError(error, window_);
            return qint64(-1);
        }
    }();
    if (capacity < 0)
        return;
    if (blocks > capacity)
        return ZVErrorPresenter::showMessage(localized("The record is too long for this CD!"),
                                             localized("Message for long record."), window_);
    document_.runTask(localized("Burn Audio CD"), [this, tracks, settings, device](ZVProcessing& task) {
        QTemporaryDir folder(QDir::tempPath() + "/KorvaneVell-CD-XXXXXX");
        if (!folder.isValid())
            throw ZVError(localized("There is no room for the CD's sound files."));
        const QString toc = writeDiscLayout(document_, tracks, settings, folder.path(), task);
        task.setTaskName(localized("Burning the CD..."));
        burnDisc(device, toc, task);
    });
}
