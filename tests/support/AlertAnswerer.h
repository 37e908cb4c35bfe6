#pragma once

#include <QObject>
#include <QStringList>

#include <deque>
#include <vector>

/// Reads and answers the real alert windows, as a person would, for as long as it lives.
/// An alert for which no answer is left gets its default button.
class AlertAnswerer final : public QObject {
public:
    struct Alert {
        QString message;
        QString description;
        /// The main button first.
        QStringList buttons;
        /// The title of the check box, if there is one.
        QString checkBox;
        /// The window that the alert lay over, if it was not modal to the application.
        const QWidget* window = nullptr;
    };

    /// Stands for the Escape key in place of a button's title.
    static constexpr auto escape = "<Escape>";

    /// The titles of the buttons to press, one for each alert to come.
    explicit AlertAnswerer(const QStringList& buttons = {});

    void willPress(const QString& button, bool tickingTheBox = false);

    /// The alerts answered so far.
    const std::vector<Alert>& alerts() const { return alerts_; }
    QStringList messages() const;

private:
    struct Answer {
        QString button;
        bool ticksTheBox = false;
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void answer(QWidget& window);

    std::deque<Answer> answers_;
    std::vector<Alert> alerts_;
};
