#include "framework/ui/ZVErrorPresenter.h"

#include "framework/core/Strings.h"
#include "framework/ui/AlertWindow.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QDrag>
#include <QPointer>

namespace {

bool modalWaitsEnd = false;

bool isSuppressed(const AlertInfo& info)
{
    return !info.dontDisplayPrefs.isEmpty() && defaults().boolForKey(info.dontDisplayPrefs);
}

AlertWindow* openAlert(const AlertInfo& info, QWidget* window)
{
    auto* alert = new AlertWindow(info, window);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->show();
    return alert;
}

} // namespace

AlertButton AlertInfo::suppressedAnswer() const
{
    const int kept = remembersAnswer ? defaults().intForKey(answerKey()) : 0;
    const bool offered =
        (kept == int(AlertButton::Secondary) && !secondaryButton.isEmpty())
        || (kept == int(AlertButton::Tertiary) && !secondaryButton.isEmpty() && !tertiaryButton.isEmpty());
    return offered ? AlertButton(kept) : AlertButton::Main;
}

void ZVErrorPresenter::presentError(const ZVError& error, QWidget* window)
{
    inMainAfter(0, qApp, [message = error.message(), window = QPointer(window)] {
        // A failure must be seen even if its window has closed meanwhile.
        openAlert({.mainMessage = message}, window && window->isVisible() ? window.data() : nullptr);
    });
}

AlertButton ZVErrorPresenter::showInfo(const AlertInfo& info)
{
    if (isSuppressed(info))
        return info.suppressedAnswer();

    return inMain([&] {
        AlertWindow alert(info, nullptr);
        if (!modalWaitsEnd)
            alert.exec();
        return alert.answer();
    });
}

void ZVErrorPresenter::showInfo(const AlertInfo& info, QWidget* window,
                                const std::function<void(AlertButton)>& completion)
{
    const auto finish = [completion](AlertButton answer) {
        if (completion)
            completion(answer);
    };
    if (isSuppressed(info))
        return finish(info.suppressedAnswer());

    inMain([&, window = QPointer(window)] {
        if (!window || modalWaitsEnd)
            return finish(showInfo(info));

        auto* alert = openAlert(info, window);
        QObject::connect(alert, &QDialog::finished, alert,
                         [=] { guarded([&] { finish(alert->answer()); }); });
    });
}

void ZVErrorPresenter::showMessage(const QString& message, const QString& description, QWidget* window)
{
    showInfo({.mainMessage = message, .secondaryMessage = description}, window);
}

bool ZVErrorPresenter::doContinue(const QString& message, const QString& description, const QString& prefs)
{
    return AlertButton::Main
           == showInfo({.mainMessage = message,
                        .secondaryMessage = description,
                        .mainButton = localized("Yes"),
                        .secondaryButton = localized("No"),
                        .dontDisplayPrefs = prefs});
}

void ZVErrorPresenter::endModalWaits()
{
    modalWaitsEnd = true;
    // A context menu runs a loop of its own too, and so does a drag.
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
    QDrag::cancel();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog || !dialog->isVisible() || !dialog->isModal())
            continue;
        // An alert's answer is already the one that Escape stands for; other dialogs cancel as Escape does.
        if (qobject_cast<AlertWindow*>(dialog))
            dialog->done(QDialog::Rejected);
        else
            dialog->reject();
    }
}

void ZVErrorPresenter::allowModalWaits()
{
    modalWaitsEnd = false;
}

bool ZVErrorPresenter::modalWaitsEnded()
{
    return modalWaitsEnd;
}
