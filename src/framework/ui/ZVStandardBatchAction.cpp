#include "framework/ui/ZVStandardBatchAction.h"

#include "framework/core/Strings.h"
#include "framework/ui/ZVEffectController.h"
#include "framework/ui/ZVKorvaneController.h"

namespace {

bool holdsOnlyPlainValues(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: return std::ranges::all_of(value.toMap(), holdsOnlyPlainValues);
    case QMetaType::QVariantList: return std::ranges::all_of(value.toList(), holdsOnlyPlainValues);
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray: return true;
    default: return value.canConvert<double>();
    }
}

} // namespace

ZVStandardBatchAction::ZVStandardBatchAction(QString name, QVariantMap settings)
    : ZVBatchAction(std::move(name))
    , settings_(std::move(settings))
{
}

void ZVStandardBatchAction::setSettings(const QVariantMap& settings)
{
    settings_.set(settings);
    emit nameChanged();
}

void ZVStandardBatchAction::doSettings(QWidget* parent)
{
    if (controller_ && controller_->isVisible())
        return;

    auto dialog = makeController();
    controller_ = dialog.get();
    if (!settings().isEmpty())
        dialog->doSetSettings(settings());
    presentDialog(std::move(dialog), parent, [self = QPointer(this)](const ZVEffectController& confirmed) {
        if (self)
            self->setSettings(confirmed.settings());
    });
}

QVariantMap ZVStandardBatchAction::encodeWithCoder() const
{
    QVariantMap archive = ZVBatchAction::encodeWithCoder();
    if (!settings().isEmpty())
        archive[ZVBatchAction::settingsKey] = settings();
    return archive;
}

void ZVStandardBatchAction::initWithCoder(const QVariantMap& archive)
{
    const QVariant stored = archive.value(ZVBatchAction::settingsKey, QVariantMap());
    if (stored.typeId() != QMetaType::QVariantMap || !holdsOnlyPlainValues(stored))
        throw ZVError(localized("The settings of the action are damaged."));

    ZVBatchAction::initWithCoder(archive);
    setSettings(stored.toMap());
}
