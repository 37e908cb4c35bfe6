#include "framework/ui/Bindings.h"

#include "platform/system/PropertyList.h"
#include "platform/system/UserDefaults.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

class DefaultsValues final : public BoundValues {
public:
    DefaultsValues() { connect(&defaults(), &UserDefaults::changed, this, &BoundValues::changed); }

    QVariant value(const QString& key) const override { return defaults().value(key); }
    void setValue(const QString& key, const QVariant& value) override { defaults().setValue(key, value); }
};

/// Marks the text fields that a binding keeps, which take what is typed only when it is done.
constexpr auto takesTypingWhenDone = "takesTypingWhenDone";

bool isSame(const QVariant& left, const QVariant& right)
{
    return left.isValid() == right.isValid() && (!left.isValid() || equalPropertyLists(left, right));
}

} // namespace

BoundValues& BoundValues::userDefaults()
{
    static auto* values = new DefaultsValues;
    return *values;
}

void BoundValues::follow(QObject* context, const std::function<void()>& show)
{
    connect(this, &BoundValues::changed, context, show);
    show();
}

void DictionaryValues::setValue(const QString& key, const QVariant& value)
{
    if (isSame(dictionary_.value(key), value))
        return;
    if (value.isValid())
        dictionary_[key] = value;
    else
        dictionary_.remove(key);
    emit changed(key);
}

void DictionaryValues::setDictionary(QVariantMap dictionary)
{
    dictionary_ = std::move(dictionary);
    emit changed({});
}

void bindControl(QAbstractButton* checkBox, BoundValues& values, const QString& key)
{
    values.follow(checkBox, [=, &values] { checkBox->setChecked(values.value(key).toBool()); });
    QObject::connect(checkBox, &QAbstractButton::clicked, &values,
                     [=, &values](bool checked) { values.setValue(key, checked); });
}

void bindControl(QComboBox* choice, BoundValues& values, const QString& key)
{
    values.follow(choice, [=, &values] {
        int index = choice->count() - 1;
        while (index >= 0 && !isSame(choice->itemData(index), values.value(key)))
            --index;
        choice->setCurrentIndex(index);
    });
    QObject::connect(choice, &QComboBox::activated, &values,
                     [=, &values](int index) { values.setValue(key, choice->itemData(index)); });
}

void bindControl(QLineEdit* field, BoundValues& values, const QString& key)
{
    // What is typed is taken when it is done, on Return, Tab or leaving the field: a reaction to each key
    // could rewrite the text under the caret. Until then a change of the value leaves the typing alone.
    values.follow(field, [=, &values] {
        if (field->isModified() && field->hasFocus())
            return;
        if (const QString text = values.value(key).toString(); text != field->text())
            field->setText(text);
    });
    QObject::connect(field, &QLineEdit::editingFinished, &values, [=, &values] {
        if (!field->isModified())
            return;
        field->setModified(false);
        const QString text = field->text();
        values.setValue(key, text.isEmpty() ? QVariant() : text);
    });
    field->setProperty(takesTypingWhenDone, true);
}

bool commitEditing(QWidget* root)
{
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!field->isEnabled() || !field->isVisibleTo(root))
            continue;
        if (!field->hasAcceptableInput()) {
            field->setFocus();
            field->selectAll();
            return false;
        }
        if (auto* number = qobject_cast<QAbstractSpinBox*>(field->parent()))
            number->interpretText();
        else if (field->isModified() && field->property(takesTypingWhenDone).toBool())
            emit field->editingFinished();
    }
    return true;
}
