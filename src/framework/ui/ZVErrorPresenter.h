#pragma once

#include "framework/core/ZVError.h"

#include <functional>

class QWidget;

enum class AlertButton { Main = 1000, Secondary, Tertiary };
enum class AlertStyle { Warning, Informational, Critical };

/// What an alert says and offers. The texts are shown as they stand, so they are already localized.
struct AlertInfo {
    QString mainMessage;
    QString secondaryMessage;

    /// Each button counts only if the one before it is there; without any, the alert has "OK".
    /// Return presses the main button. Escape presses "Cancel", "No" or the only button.
    QString mainButton;
    QString secondaryButton;
    QString tertiaryButton;

    AlertStyle style = AlertStyle::Warning;

    /// A settings key. It adds a check box; once that was ticked, the alert is not shown any more and
    /// answers with its main button.
    QString dontDisplayPrefs;
    /// The check box's title, if not the usual one.
    QString dontDisplayMessage;
    /// With `dontDisplayPrefs`: every answer is kept under that key followed by "-default", and an alert
    /// that is no longer shown answers with the kept one in place of the main button.
    bool remembersAnswer = false;

    /// What an alert that is no longer shown answers.
    AlertButton suppressedAnswer() const;
    /// The key under which the last answer is kept.
    QString answerKey() const { return dontDisplayPrefs + "-default"; }
};

/// Shows every alert of the program. Any thread. An alert over a window blocks only that window;
/// without a window it blocks the application.
class ZVErrorPresenter {
public:
    ZVErrorPresenter() = delete;

    /// Returns at once; the alert follows.
    static void presentError(const ZVError& error, QWidget* window = nullptr);

    /// Waits for the answer.
    static AlertButton showInfo(const AlertInfo& info);

    /// Over a window it returns as soon as the alert is up, and `completion` is dropped if the window is
    /// destroyed first; without one it waits. `completion` runs on the main thread, or at once on the
    /// caller's when the alert is suppressed.
    static void showInfo(const AlertInfo& info, QWidget* window,
                         const std::function<void(AlertButton)>& completion = {});

    static void showMessage(const QString& message, const QString& description = {},
                            QWidget* window = nullptr);

    /// Asks a Yes/No question and waits. `prefs` is as `AlertInfo::dontDisplayPrefs`.
    static bool doContinue(const QString& message, const QString& description = {},
                           const QString& prefs = {});

    /// For the end of the program: closes every modal window and menu and ends a drag as Escape does, and
    /// from then on answers each alert at once as Escape would, without showing it, so that no worker
    /// waits on the main thread for a person who has gone. Main thread.
    static void endModalWaits();
    /// For an ending that was called off.
    static void allowModalWaits();
    static bool modalWaitsEnded();
};
