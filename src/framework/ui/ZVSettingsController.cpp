#include "framework/ui/ZVSettingsController.h"

#include "framework/core/Strings.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/Popover.h"
#include "framework/ui/ZVEditPresetsController.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/PropertyList.h"
#include "platform/system/UserDefaults.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScopedValueRollback>

namespace {

QString nameOf(const QVariant& preset)
{
    return preset.toMap().value(ZVSettingsController::nameKey).toString();
}

QVariantMap valueOf(const QVariant& preset)
{
    return preset.toMap().value(ZVSettingsController::valueKey).toMap();
}

void setValueOf(QVariant& preset, const QVariantMap& value)
{
    QVariantMap entries = preset.toMap();
    entries[ZVSettingsController::valueKey] = value;
    preset = entries;
}

QString withoutMnemonics(QString name)
{
    return name.replace('&', "&&");
}

QString currentKey(const ZVSettable& holder)
{
    return holder.settingsName() + "-Current";
}

} // namespace

ZVSettingsController::ZVSettingsController(ZVSettable& holder)
    : holder_(holder)
{
    setObjectName("presets");
    setAccessibleName(localized("Presets"));
    setMenu(new QMenu(this));
    // A long name must not widen the dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(200);
}

void ZVSettingsController::readSettings()
{
    presets_ = defaults().value(holder_.settingsName()).toList();
    if (presets_.isEmpty())
        presets_ = holder_.factorySettings();

    if (holder_.settings().isEmpty())
        setStandardSettings();
    current_ = presetWith(holder_.settings());
    rebuildMenu();
}

void ZVSettingsController::setStandardSettings()
{
    if (const QVariantMap last = defaults().value(currentKey(holder_)).toMap(); !last.isEmpty())
        push(last);
    else
        push(presets_.isEmpty() ? holder_.defaultSettings() : valueOf(presets_.first()));
}

void ZVSettingsController::saveSettings()
{
    defaults().setValue(currentKey(holder_), holder_.settings());
    defaults().setValue(holder_.settingsName(), presets_);
}

void ZVSettingsController::setCurrent(qsizetype index)
{
    if (!offerToSave(holder_.settings()))
        return;
    current_ = index;
    renameButton();
    push(valueOf(presets_[index]));
}

void ZVSettingsController::settingsReplaced(const QVariantMap& former)
{
    if (pushing_)
        return;
    offerToSave(former);
    current_.reset();
    renameButton();
}

bool ZVSettingsController::offerToSave(const QVariantMap& changed)
{
    if (!current_)
        return true;
    const QVariant preset = presets_[*current_];
    if (nameOf(preset).isEmpty() || equalPropertyLists(valueOf(preset), changed))
        return true;

    const AlertButton answer = ZVErrorPresenter::showInfo({
        .mainMessage = localized("Do you wish to save the changes made to the preset '%@' ?", nameOf(preset)),
        .secondaryMessage = localized("If you don't save them, your changes to this preset will be lost."),
        .mainButton = localized("Yes"),
        .secondaryButton = localized("No"),
        .tertiaryButton = localized("Cancel"),
    });
    if (answer == AlertButton::Main)
        setValueOf(presets_[*current_], changed);
    return answer != AlertButton::Tertiary;
}

void ZVSettingsController::push(const QVariantMap& value)
{
    const QScopedValueRollback ownChange(pushing_, true);
    holder_.doSetSettings(value);
}

std::optional<qsizetype> ZVSettingsController::presetWith(const QVariantMap& value) const
{
    for (qsizetype index = 0; index < presets_.size(); ++index) {
        if (equalPropertyLists(valueOf(presets_[index]), value))
            return index;
    }
    return std::nullopt;
}

QVariantList ZVSettingsController::factoryPresets() const
{
    const QVariant bundled = defaults().registeredValue(holder_.settingsName());
    return bundled.isValid() ? bundled.toList() : holder_.factorySettings();
}

void ZVSettingsController::replacePresets(QVariantList presets)
{
    const QVariant current = current_ ? presets_[*current_] : QVariant();
    presets_ = std::move(presets);

    // The current preset may have been moved, renamed or deleted.
    if (const qsizetype index = presets_.indexOf(current); index >= 0)
        current_ = index;
    else
        current_ = presetWith(holder_.settings());
    rebuildMenu();
    saveSettings();
}

void ZVSettingsController::rebuildMenu()
{
    // Queued, since an item's action may rebuild the menu that it stands in.
    const auto addItem = [this](const QString& title, auto perform) {
        connect(menu()->addAction(title), &QAction::triggered, this, perform, Qt::QueuedConnection);
    };

    menu()->clear();
    for (qsizetype index = 0; index < presets_.size(); ++index) {
        if (const QString name = nameOf(presets_[index]); !name.isEmpty()) {
            addItem(withoutMnemonics(name), [=, this] {
                if (commitEditing(window()))
                    setCurrent(index);
            });
        }
    }
    if (!menu()->isEmpty())
        menu()->addSeparator();
    addItem(localized("Save Preset..."), &ZVSettingsController::addSetting);
    addItem(localized("Edit Presets..."), &ZVSettingsController::editSettings);
    if (!factoryPresets().isEmpty())
        addItem(localized("Revert to Defaults..."), &ZVSettingsController::revertToDefaults);
    renameButton();
}

void ZVSettingsController::renameButton()
{
    const QString name = current_ ? nameOf(presets_[*current_]) : QString();
    setText(name.isEmpty() ? localized("Not a Preset") : withoutMnemonics(name));
}

void ZVSettingsController::addSetting()
{
    if (!commitEditing(window()))
        return;

    auto* popover = new Popover(this);
    auto* name = new QLineEdit(localized("Untitled"));
    name->setAccessibleName(localized("Preset name"));
    name->setMinimumWidth(200);
    name->selectAll();
    (new QHBoxLayout(popover))->addWidget(name);

    connect(name, &QLineEdit::returnPressed, this, [=, this] {
        if (!name->text().isEmpty()) {
            presets_.append(QVariantMap{{nameKey, name->text()}, {valueKey, holder_.settings()}});
            current_ = presets_.size() - 1;
            rebuildMenu();
        }
        popover->close();
    });
    popover->showRelativeTo(rect());
    name->setFocus();
}

void ZVSettingsController::editSettings()
{
    if (!commitEditing(window()))
        return;
    if (current_)
        setValueOf(presets_[*current_], holder_.settings());
    presentDialog(std::make_unique<ZVEditPresetsController>(presets_), window(),
                  [this](const ZVEditPresetsController& editor) { replacePresets(editor.settings()); });
}

void ZVSettingsController::revertToDefaults()
{
    const AlertButton answer = ZVErrorPresenter::showInfo({
        .mainMessage = localized("Reverting to defaults"),
        .secondaryMessage = localized("By reverting to the default settings you will lose all user-defined "
                                      "settings. Do you wish to proceed nevertheless?"),
        .mainButton = localized("No"),
        .secondaryButton = localized("Yes"),
    });
    if (answer == AlertButton::Secondary)
        replacePresets(factoryPresets());
}
