#include "app/document/ZVSoundSaveController.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/ui/DialogOver.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

ZVSoundFormatManager::Formats writableFormats()
{
    return ZVSoundFormatManager::sharedInstance().allWritableFormats();
}

QString filterFor(const ZVSoundFormat& format)
{
    QStringList patterns;
    for (const QString& extension : format.validExtensions())
        patterns << "*." + extension;
    return format.localizedFormatName() + " (" + patterns.join(' ') + ")";
}

} // namespace

std::optional<SaveChoice> runSavePanel(QWidget* parent, const QString& title, Metadata metadata,
                                       const ZVSoundFormat* format, ReadableTracks tracks,
                                       const QString& folder, const QString& baseName,
                                       const std::function<bool()>& stillWanted, MoreLosses moreLosses)
{
    const DialogOver<QFileDialog> panel(parent, title);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    auto* accessory = new ZVSoundSaveController(std::move(metadata), format, std::move(tracks));
    accessory->setParent(panel.get());
    accessory->setMoreLosses(std::move(moreLosses));
    accessory->setSavePanel(panel.get());
    // Never the folder the program happened to start in.
    panel->setDirectory(folder.isEmpty() ? soundsFolder() : folder);
    panel->selectFile(accessory->format() ? baseName + "." + accessory->format()->defaultExtension()
                                          : baseName);
    for (;;) {
        const int answer = panel->exec();
        if (panel.isGone() || answer != QDialog::Accepted || panel->selectedFiles().isEmpty()
            || (stillWanted && !stillWanted()))
            return std::nullopt;
        const QString chosen = accessory->confirmName(panel->selectedFiles().front());
        const bool confirmed = !panel.isGone() && accessory->confirmLosses();
        // The questions about the name and the losses may also outlast the window.
        if (panel.isGone())
            return std::nullopt;
        if (confirmed)
            return SaveChoice{chosen, accessory->format(), accessory->metadata(),
                              accessory->settingsChosen()};
    }
}

ZVSoundSaveController::ZVSoundSaveController(Metadata metadata, const ZVSoundFormat* format,
                                             ReadableTracks tracks)
    : formatsButton_(new QComboBox(this))
    , settingsButton_(new QPushButton(localized("Settings..."), this))
    , warningButton_(new QPushButton(localized("Unfaithful representation"), this))
    , metadata_(std::move(metadata))
    , tracks_(std::move(tracks))
{
    auto* layout = new QHBoxLayout(this);
    auto* label = new QLabel(localized("Format:"), this);
    label->setBuddy(formatsButton_);
    layout->addWidget(label);
    layout->addWidget(formatsButton_, 1);
    layout->addWidget(settingsButton_);
    layout->addWidget(warningButton_);
    formatsButton_->setAccessibleName(localized("Format"));
    warningButton_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
    warningButton_->hide();

    const auto formats = writableFormats();
    for (const ZVSoundFormat* each : formats)
        formatsButton_->addItem(each->localizedFormatName());
    const auto found = std::ranges::find(formats, format);
    setFormat(found == formats.end() ? formats.empty() ? nullptr : formats.front() : *found);

    connect(formatsButton_, &QComboBox::activated, this,
            [this](int index) { setFormat(writableFormats().at(index)); });
    connect(settingsButton_, &QPushButton::clicked, this, &ZVSoundSaveController::settings);
    connect(warningButton_, &QPushButton::clicked, this, &ZVSoundSaveController::showWarning);
}

void ZVSoundSaveController::setFormat(const ZVSoundFormat* format)
{
    format_ = format;
    if (!format)
        return;
    warning_ = format->losses(tracks_, metadata_);
    if (moreLosses_)
        warning_ += moreLosses_(*format, metadata_, settingsChosen_);
    warningButton_->setVisible(!warning_.isEmpty());
    warningButton_->setToolTip(warningStringForWarnings(warning_));
    const auto formats = writableFormats();
    formatsButton_->setCurrentIndex(int(std::ranges::find(formats, format) - formats.begin()));
    settingsButton_->setEnabled(format->properties().hasSettings);
    if (panel_) {
        panel_->setNameFilter(filterFor(*format));
        if (namesFolder_)
            return;
        panel_->setDefaultSuffix(format->defaultExtension());
        // The name in the field follows the format.
        if (auto* field = panel_->findChild<QLineEdit*>(); field && !field->text().isEmpty()) {
            const QFileInfo name(field->text());
            const QString base = name.suffix().isEmpty() ? name.fileName() : name.completeBaseName();
            field->setText(base + "." + format->defaultExtension());
        }
    }
}

void ZVSoundSaveController::setMoreLosses(MoreLosses moreLosses)
{
    moreLosses_ = std::move(moreLosses);
    setFormat(format_);
}

void ZVSoundSaveController::setSavePanel(QFileDialog* panel)
{
    panel_ = panel;
    if (!panel)
        return;
    panel->setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(this, grid->rowCount(), 0, 1, grid->columnCount());
    setFormat(format_);
}

QString ZVSoundSaveController::confirmName(const QString& path)
{
    const QFileInfo file(path);
    const QString extension = file.suffix().toLower();
    if (!format_ || format_->validExtensions().contains(extension))
        return path;
    for (const ZVSoundFormat* each : writableFormats()) {
        if (each->validExtensions().contains(extension)) {
            setFormat(each);
            return path;
        }
    }
    return path + "." + format_->defaultExtension();
}

bool ZVSoundSaveController::confirmLosses() const
{
    if (warning_.isEmpty() || !defaults().boolForKey(setting::checkFaithfulness))
        return true;
    return ZVErrorPresenter::doContinue(localized("Unfaithful representation proceed"),
                                        warningStringForWarnings(warning_));
}

QString ZVSoundSaveController::warningStringForWarnings(const QStringList& warnings)
{
    if (warnings.size() < 2)
        return warnings.value(0);
    QString text;
    for (const QString& reason : warnings)
        text += "- " + reason + "\n";
    return text;
}

void ZVSoundSaveController::settings()
{
    if (format_
        && format_->settingsForMetadata(metadata_, tracks_.empty() ? ZVSoundQuality()
                                                                   : tracks_.front()->sound().quality())) {
        settingsChosen_ = true;
        // What the format loses may follow its settings.
        setFormat(format_);
    }
}

void ZVSoundSaveController::showWarning() const
{
    if (!warning_.isEmpty())
        ZVErrorPresenter::showMessage(localized("Unfaithful representation"),
                                      warningStringForWarnings(warning_), window());
}
