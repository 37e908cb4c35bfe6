#pragma once

#include "framework/model/ZVUndoManager.h"
#include "platform/system/Shared.h"

#include <QVariantMap>

/// A dictionary that announces its changes and can undo them. Any thread may read it; once it has an
/// undo manager, only the main thread changes it.
class ZVUndoableMutableDictionary final : public QObject {
    Q_OBJECT

public:
    /// `change` is what its entries count as for `ZVUndoManager::onlyMetadata`.
    explicit ZVUndoableMutableDictionary(QVariantMap objects = {},
                                         ZVUndoManager::Change change = ZVUndoManager::Change::Audible);

    void setUndoManager(ZVUndoManager* manager) { undoManager_ = manager; }

    QVariantMap objects() const { return objects_.get(); }
    QVariant value(const QString& key, const QVariant& fallback = {}) const
    {
        return objects().value(key, fallback);
    }

    /// An invalid variant removes the entry. Setting what is there already does nothing.
    void setValue(const QString& key, const QVariant& value, const QString& undoName = {});
    /// For how things are shown, and for the later steps of a drag.
    void setValueWithoutUndo(const QString& key, const QVariant& value);
    void setObjects(const QVariantMap& objects, const QString& undoName = {});

signals:
    void changed(const QString& key);

private:
    void registerUndoOf(const QString& key);

    Shared<QVariantMap> objects_;
    ZVUndoManager::Change change_;
    ZVUndoManager* undoManager_ = nullptr;
};
