#pragma once

#include <QObject>

class QDBusVariant;

/// Gives the program its style, and its light or dark palette as the desktop prefers, now and later.
class Appearance final : public QObject {
    Q_OBJECT

public:
    Appearance();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askPortal();

    /// What the desktop's theme says, which holds unless the settings portal has a preference.
    const bool darkTheme_;
};
