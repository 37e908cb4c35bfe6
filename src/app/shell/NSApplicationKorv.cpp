#include "app/shell/NSApplicationKorv.h"

#include "app/shell/AboutWindow.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVErrorPresenter.h"

#include "platform/system/Log.h"
#include "platform/system/Threads.h"

#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <execinfo.h>
#include <unistd.h>

namespace {

void printStackTrace()
{
    std::array<void*, 64> frames{};
    backtrace_symbols_fd(frames.data(), backtrace(frames.data(), frames.size()), STDERR_FILENO);
}

void showException(const QString& description)
{
    qCWarning(ZVLogger).noquote() << "An exception was raised:" << description;
    inMainAfter(0, qApp, [description] {
        // What throws while drawing would throw again behind every alert.
        static bool showing = false;
        if (showing)
            return;
        const QScopedValueRollback guard(showing, true);
        ZVErrorPresenter::showInfo(
            {.mainMessage = localized("An exception was raised"), .secondaryMessage = description});
    });
}

bool isEscape(const QEvent& event)
{
    return event.type() == QEvent::KeyPress && static_cast<const QKeyEvent&>(event).key() == Qt::Key_Escape;
}

} // namespace

void reportException(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(std::move(exception));
    } catch (const Cancelled&) {
    } catch (const ZVError& error) {
        ZVErrorPresenter::presentError(error);
    } catch (const std::exception& error) {
        showException(ZVError::from(error).message());
    } catch (...) {
        showException(localized("Generic Error"));
    }
}

NSApplicationKorv::NSApplicationKorv(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName("KorvaneVell");
    setApplicationDisplayName("Korvane Vell");
    setApplicationVersion(KORVANE_VERSION);
    setDesktopFileName("com.Brindlecor.Korvane");
    setWindowIcon(applicationWindowIcon());
    setQuitOnLastWindowClosed(false);

    setUncaughtHandler(reportException);
    static const auto describeAndAbort = std::get_terminate();
    std::set_terminate([] {
        printStackTrace();
        describeAndAbort();
    });
}

void NSApplicationKorv::requestUserAttention(QWidget* window)
{
    constexpr int untilActivated = 0;
    alert(window, untilActivated);
}

bool NSApplicationKorv::notify(QObject* receiver, QEvent* event)
{
    // A key reaches the system's window once, and then any number of widgets.
    if (isEscape(*event) && receiver->isWindowType() && !activePopupWidget()
        && activeWindow() == frontWindow())
        performCommand(command::makeCurrentTrackKey);

    if (event->type() == QEvent::Show && applicationState() != Qt::ApplicationActive) {
        if (auto* dialog = qobject_cast<QDialog*>(receiver); dialog && dialog->isModal())
            requestUserAttention(dialog->parentWidget() ? dialog->parentWidget() : dialog);
    }

    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportException(std::current_exception());
        return false;
    }
}

bool NSApplicationKorv::event(QEvent* event)
{
    if (event->type() != QEvent::Quit)
        return QApplication::event(event);
    event->ignore();
    emit quitRequested();
    return true;
}
