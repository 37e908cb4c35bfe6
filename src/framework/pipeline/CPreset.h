#pragma once

#include <QString>

/// The base of a filter's named settings.
class CPreset {
public:
    const QString& GetName() const { return name_; }
    void SetName(QString name) { name_ = std::move(name); }

private:
    QString name_;
};
