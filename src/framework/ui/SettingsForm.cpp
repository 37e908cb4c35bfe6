#include "framework/ui/SettingsForm.h"

#include "framework/core/Strings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

SettingsForm::SettingsForm(BoundValues& values, QWidget* parent)
    : QWidget(parent)
    , values_(values)
    , rows_(new QFormLayout(this))
{
    rows_->setContentsMargins({});
    rows_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    rows_->setHorizontalSpacing(10);
    rows_->setVerticalSpacing(8);
}

NumberField* SettingsForm::addNumber(const QString& key, const QString& label, NumberStyle style)
{
    auto* field = new NumberField(values_, key, std::move(style), localized(label));
    field->setObjectName(key);
    addRow(label, field);
    return field;
}

QComboBox* SettingsForm::addChoice(const QString& key, const QString& label,
                                   const std::vector<Choice>& choices)
{
    auto* choice = new QComboBox;
    choice->setObjectName(key);
    for (const auto& [title, value] : choices)
        choice->addItem(localized(title), value);
    bindControl(choice, values_, key);
    addRow(label, choice);
    return choice;
}

QCheckBox* SettingsForm::addCheckBox(const QString& key, const QString& title)
{
    auto* checkBox = new QCheckBox(localized(title));
    checkBox->setObjectName(key);
    bindControl(checkBox, values_, key);
    rows_->addRow(QString(), checkBox);
    return checkBox;
}

QLineEdit* SettingsForm::addText(const QString& key, const QString& label)
{
    auto* field = new QLineEdit;
    field->setObjectName(key);
    bindControl(field, values_, key);
    addRow(label, field);
    return field;
}

QLabel* SettingsForm::addNote(const QString& text)
{
    auto* note = new QLabel(localized(text));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setForegroundRole(QPalette::PlaceholderText);
    rows_->addRow(QString(), note);
    return note;
}

void SettingsForm::addSeparator()
{
    auto* line = new QFrame;
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rows_->addRow(line);
}

void SettingsForm::addRow(const QString& label, QWidget* control)
{
    if (label.isEmpty())
        return rows_->addRow(control);
    control->setAccessibleName(localized(label));
    rows_->addRow(localized(label) + ':', control);
}

void SettingsForm::enableWhen(QWidget* control, std::function<bool()> condition)
{
    values_.follow(control, [=, this, condition = std::move(condition)] {
        const bool enabled = condition();
        control->setEnabled(enabled);
        if (QWidget* label = rows_->labelForField(control))
            label->setEnabled(enabled);
    });
}

void SettingsForm::enableWhen(QWidget* control, const QString& flagKey)
{
    enableWhen(control, [=, this] { return values_.value(flagKey).toBool(); });
}

void SettingsForm::showWhen(QWidget* control, std::function<bool()> condition)
{
    values_.follow(
        control, [=, this, condition = std::move(condition)] { rows_->setRowVisible(control, condition()); });
}
