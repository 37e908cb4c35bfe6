#pragma once

#include "framework/ui/ZVErrorPresenter.h"

#include <QDialog>

#include <optional>

class QCheckBox;

/// The window of one alert. `ZVErrorPresenter` is the way to show it.
class AlertWindow final : public QDialog {
    Q_OBJECT

public:
    /// Modal to `window`, or to the application without one.
    AlertWindow(const AlertInfo& info, QWidget* window);

    /// The button that was pressed; until then the one that Escape stands for, else the last.
    AlertButton answer() const { return answer_; }

    void reject() override;

private:
    QLayout* makeTexts(const AlertInfo& info);
    QLayout* makeButtons(const AlertInfo& info);
    void finish(AlertButton answer);

    QString dontDisplayPrefs_;
    /// Empty unless the answer is kept.
    QString answerKey_;
    QCheckBox* dontDisplay_ = nullptr;
    std::optional<AlertButton> escapeButton_;
    AlertButton answer_ = AlertButton::Main;
};
