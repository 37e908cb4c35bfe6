#include "framework/model/ZVUndoableMutableDictionary.h"

#include <QCoreApplication>
#include <QPointer>

ZVUndoableMutableDictionary::ZVUndoableMutableDictionary(QVariantMap objects, ZVUndoManager::Change change)
    : objects_(std::move(objects))
    , change_(change)
{
    moveToThread(QCoreApplication::instance()->thread());
}

void ZVUndoableMutableDictionary::setValue(const QString& key, const QVariant& value, const QString& undoName)
{
    if (this->value(key) == value)
        return;

    const UndoGroup group(undoManager_, undoName);
    registerUndoOf(key);
    setValueWithoutUndo(key, value);
}

void ZVUndoableMutableDictionary::registerUndoOf(const QString& key)
{
    if (!undoManager_)
        return;
    const auto restore = [self = QPointer(this), key, old = value(key)] {
        if (self) {
            self->registerUndoOf(key);
            self->setValueWithoutUndo(key, old);
        }
    };
    undoManager_->registerUndo({}, restore, change_);
}

void ZVUndoableMutableDictionary::setValueWithoutUndo(const QString& key, const QVariant& value)
{
    QVariantMap next = objects();
    if (next.value(key) == value)
        return;
    if (value.isValid())
        next[key] = value;
    else
        next.remove(key);
    objects_.set(std::move(next));
    emit changed(key);
}

void ZVUndoableMutableDictionary::setObjects(const QVariantMap& objects, const QString& undoName)
{
    const UndoGroup group(undoManager_, undoName);
    for (const QString& key : this->objects().keys() + objects.keys())
        setValue(key, objects.value(key));
}
