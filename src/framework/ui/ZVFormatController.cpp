#include "framework/ui/ZVFormatController.h"

#include <QApplication>
#include <QBoxLayout>

namespace {

QString settingsKey(const QString& controlKey)
{
    QStringList words = controlKey.split(' ');
    for (QString& word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    return "ZV" + words.join(' ');
}

} // namespace

QVariant ZVFormatController::PrefixedValues::value(const QString& key) const
{
    return DictionaryValues::value(settingsKey(key));
}

void ZVFormatController::PrefixedValues::setValue(const QString& key, const QVariant& value)
{
    DictionaryValues::setValue(settingsKey(key), value);
}

ZVFormatController::ZVFormatController(const QString& title)
    : ZVGenericModalController(title)
    , form_(std::make_unique<SettingsForm>(values_))
{
    content().addWidget(form_.get());
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // A window this small would have the title bar cut its title short; the bar's font is bolder, and
    // its buttons take room too.
    const QString shown = windowTitle() + " — " + QApplication::applicationDisplayName();
    form_->setMinimumWidth(fontMetrics().horizontalAdvance(shown) * 6 / 5 + fontMetrics().height() * 6);
}

ZVGenericModalController::Response ZVFormatController::runModalForPrefs(QVariantMap& prefs)
{
    values_.setDictionary(prefs);
    const bool applied = runModal();
    // Kept however the panel closes, so also what was still being typed.
    commitEditing(this);
    prefs = values_.dictionary();
    return applied ? Response::OK : Response::Cancel;
}
