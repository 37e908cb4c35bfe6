#include "support/Typing.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

#include <cmath>

namespace {

/// A number within the field's range that it does not show yet, as the field writes it.
QString numberFor(QDoubleSpinBox* field)
{
    const double span = std::min(field->maximum() - field->minimum(), 1000.0);
    const double scale = std::pow(10.0, field->decimals());
    for (const double fraction : {0.37, 0.61}) {
        const double wanted = std::round((field->minimum() + fraction * span) * scale) / scale;
        if (wanted != field->value())
            return field->textFromValue(wanted);
    }
    return {};
}

bool shows(QDoubleSpinBox* field, const QString& typed)
{
    return field->textFromValue(field->value()) == typed;
}

} // namespace

QStringList numberFieldsThatMistype(QWidget* root, const std::function<QVariant(const QString& key)>& stored)
{
    QStringList wrong;
    for (QDoubleSpinBox* field : root->findChildren<QDoubleSpinBox*>()) {
        if (!field->isVisibleTo(root) || !field->isEnabled() || field->isReadOnly())
            continue;
        const QString typed = numberFor(field);
        const QString key = field->parentWidget() ? field->parentWidget()->objectName() : QString();
        const bool bound = stored && !key.isEmpty();
        const QVariant before = bound ? stored(key) : QVariant();
        field->setFocus();
        if (!QTest::qWaitFor([&] { return field->hasFocus(); })) {
            wrong << field->accessibleName() + " (no focus)";
            continue;
        }
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // Suffixes and prefixes are the field's own; only the figures are typed.
        QString figures = typed;
        figures.remove(field->suffix()).remove(field->prefix());
        QTest::keyClicks(field, figures);
        QTest::keyClick(field, Qt::Key_Tab);
        if (field->hasFocus() || !shows(field, typed))
            wrong << field->accessibleName() + ": " + figures + " shows " + field->text();
        else if (bound && stored(key) == before)
            wrong << field->accessibleName() + ": " + figures + " was not stored";
    }
    return wrong;
}
