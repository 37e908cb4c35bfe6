#pragma once

#include "framework/ui/NumberField.h"

#include <vector>

class QCheckBox;
class QFormLayout;

/// Rows of labelled controls, each bound to a key: a dialog declares them and is done.
///
///     form.addNumber("delay", "Delay", {.minimum = 1, .maximum = 1000, .unit = "ms"});
///     form.addCheckBox("further", "Let the echo ring on");
///     form.enableWhen(form.addNumber("duration", "For", {.unit = "s"}), "further");
///
/// Labels and titles are keys of the string table. A control's object name is its key.
class SettingsForm final : public QWidget {
public:
    struct Choice {
        QString title;
        /// Invalid for the choice that removes the key.
        QVariant value;
    };

    explicit SettingsForm(BoundValues& values, QWidget* parent = nullptr);

    NumberField* addNumber(const QString& key, const QString& label, NumberStyle style);
    QComboBox* addChoice(const QString& key, const QString& label, const std::vector<Choice>& choices);
    QCheckBox* addCheckBox(const QString& key, const QString& title);
    QLineEdit* addText(const QString& key, const QString& label);

    /// A sentence of explanation below the previous row.
    QLabel* addNote(const QString& text);
    void addSeparator();

    /// Any other control; without a label it takes the whole width.
    void addRow(const QString& label, QWidget* control);

    // These take the row's label along, and ask again whenever a value changes.
    void enableWhen(QWidget* control, std::function<bool()> condition);
    void enableWhen(QWidget* control, const QString& flagKey);
    void showWhen(QWidget* control, std::function<bool()> condition);

private:
    BoundValues& values_;
    QFormLayout* rows_;
};
