#pragma once

#include <QObject>
#include <QVariantMap>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLineEdit;

/// Named values that controls show and change. Main thread.
class BoundValues : public QObject {
    Q_OBJECT

public:
    /// The settings store, for controls whose changes take effect at once.
    static BoundValues& userDefaults();

    virtual QVariant value(const QString& key) const = 0;
    /// An invalid variant removes the key.
    virtual void setValue(const QString& key, const QVariant& value) = 0;

    /// Calls `show` now and after every change, for as long as `context` lives.
    void follow(QObject* context, const std::function<void()>& show);

signals:
    /// The key is empty when any of the values may have changed.
    void changed(const QString& key);
};

/// Values in a dictionary of their own, as a dialog holds them until it is confirmed.
class DictionaryValues : public BoundValues {
public:
    QVariant value(const QString& key) const override { return dictionary_.value(key); }
    void setValue(const QString& key, const QVariant& value) override;

    const QVariantMap& dictionary() const { return dictionary_; }
    void setDictionary(QVariantMap dictionary);

private:
    QVariantMap dictionary_;
};

// Each keeps a control and a value alike. Only the person's edits are written: showing a value never
// rounds or adds it. The values outlive the control.

void bindControl(QAbstractButton* checkBox, BoundValues& values, const QString& key);
/// The value is the chosen item's data.
void bindControl(QComboBox* choice, BoundValues& values, const QString& key);
/// What is typed is taken on Return, Tab or leaving the field, and by `commitEditing`. An empty text
/// removes the key.
void bindControl(QLineEdit* field, BoundValues& values, const QString& key);

/// Takes what is being typed in the fields below `root`. If one holds nothing acceptable it gets the
/// focus, and the answer is false.
bool commitEditing(QWidget* root);
