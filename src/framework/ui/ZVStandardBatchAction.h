#pragma once

#include "framework/tasks/ZVBatchAction.h"

#include <QPointer>

class ZVEffectController;

/// A step whose settings are those of an effect dialog, and whose name may show them.
class ZVStandardBatchAction : public ZVBatchAction {
    Q_OBJECT

public:
    ZVStandardBatchAction(QString name, QVariantMap settings);

    /// Any thread.
    QVariantMap settings() const { return settings_.get(); }
    void setSettings(const QVariantMap& settings);

    QString name() const final { return nameWithSettings(settings()); }
    virtual QString nameWithSettings(const QVariantMap&) const { return ZVBatchAction::name(); }

    bool hasSettings() const override { return true; }
    void doSettings(QWidget* parent) override;

    QVariantMap encodeWithCoder() const override;
    void initWithCoder(const QVariantMap& archive) override;

protected:
    virtual std::unique_ptr<ZVEffectController> makeController() const = 0;

private:
    Shared<QVariantMap> settings_;
    QPointer<QWidget> controller_;
};
