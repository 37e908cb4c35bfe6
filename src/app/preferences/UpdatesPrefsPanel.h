#pragma once

#include "app/widgets/ZVBasicPrefsPanel.h"

#include <QVariantMap>

class QDialog;
class QLabel;
class QProgressBar;

/// Whether and how often to look for a new version, and a check at once, with its progress in a sheet.
class ZVUpdatesPrefsPanel final : public ZVBasicPrefsPanel {
public:
    ZVUpdatesPrefsPanel();
    ~ZVUpdatesPrefsPanel() override;

    QString identifier() const override { return "ZVUpdatesPrefsPanel"; }
    QString label() const override { return "Updates"; }
    QString iconName() const override { return "updates"; }

    void checkNow();
    void cancelCheck() { cancel_ = true; }
    void startDownload(const QVariantMap& info);

    /// The sheet, while it is shown.
    QDialog* checkPanel() const { return checkPanel_; }

protected:
    QWidget* makeView() override;

private:
    void showSheet(const QString& headline, bool determinate);
    void endSheet();

    QPointer<QDialog> checkPanel_;
    QPointer<QProgressBar> progress_;
    QPointer<QLabel> textField_;
    QPointer<QLabel> indicatorField_;
    bool cancel_ = false;
};
