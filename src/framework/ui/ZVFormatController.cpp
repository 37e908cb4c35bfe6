#include "framework/ui/ZVFormatController.h"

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
}

ZVGenericModalController::Response ZVFormatController::runModalForPrefs(QVariantMap& prefs)
{
    values_.setDictionary(prefs);
    const bool applied = runModal();
    prefs = values_.dictionary();
    return applied ? Response::OK : Response::Cancel;
}
