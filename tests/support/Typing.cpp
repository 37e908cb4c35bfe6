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

QString numberFor(QSpinBox* field)
{
    const int span = std::min(field->maximum() - field->minimum(), 1000);
    for (const double fraction : {0.37, 0.61}) {
        const int wanted = field->minimum() + int(std::lround(fraction * span));
        if (wanted != field->value())
            return QString::number(wanted, field->displayIntegerBase());
    }
    return {};
}

/// The value as the field writes it, without its prefix and suffix.
QString shown(QDoubleSpinBox* field)
{
    return field->textFromValue(field->value());
}

QString shown(QSpinBox* field)
{
    return QString::number(field->value(), field->displayIntegerBase());
}

template <class Field>
void typeInto(QWidget* root, const std::function<QVariant(const QString& key)>& stored, QStringList& wrong)
{
    for (Field* field : root->findChildren<Field*>()) {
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
        // What is half typed is not yet a value: taking it could rewrite the field under the caret, or
        // act on a number that nobody meant.
        int taken = 0;
        const auto counting = QObject::connect(field, &Field::valueChanged, field, [&] { ++taken; });
        QTest::keyClicks(field, figures);
        const int whileTyping = taken;
        QTest::keyClick(field, Qt::Key_Tab);
        QObject::disconnect(counting);
        if (field->hasFocus() || shown(field) != typed)
            wrong << field->accessibleName() + ": " + figures + " shows " + field->text();
        else if (whileTyping > 0)
            wrong << field->accessibleName() + ": " + figures + " was taken key by key";
        else if (bound && stored(key) == before)
            wrong << field->accessibleName() + ": " + figures + " was not stored";
    }
}

} // namespace

QStringList numberFieldsThatMistype(QWidget* root, const std::function<QVariant(const QString& key)>& stored)
{
    QStringList wrong;
    typeInto<QDoubleSpinBox>(root, stored, wrong);
    typeInto<QSpinBox>(root, stored, wrong);
    return wrong;
}
