#pragma once

#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QObject;
class QWidget;

// A command goes to the first responder that handles it: the focused view, its parents up to the
// window, the window's document, the application. From a palette it then goes on to the front window;
// from a modal dialog it goes no further. Main thread only.

/// Something that a person can ask for from a menu, a toolbar or the keyboard. See CommandTable.h.
struct Command {
    const char* id;
    /// A key of the string table.
    const char* title;
    /// Such as "Ctrl++; Ctrl+=".
    const char* shortcuts = "";
    const char* icon = "";
    /// Keys that the window reads itself, as Space is, shown beside the menu item without being its
    /// shortcut.
    const char* keysShown = "";
};

/// How a command presents itself at the moment.
struct CommandState {
    CommandState(bool isEnabled = true)
        : enabled(isEnabled)
    {
    }

    CommandState checkedIf(bool isChecked) const;
    CommandState titled(QString localizedTitle) const;
    CommandState withIcon(const char* iconName) const;

    bool enabled;
    std::optional<bool> checked;
    /// Empty for the command's usual title.
    QString title;
    /// None for the command's usual icon.
    const char* icon = nullptr;
};

/// Makes the responder handle the command for as long as it lives; the application's is `qApp`.
/// `validate` runs often, so it is cheap. Without it the command is always enabled.
void handleCommand(QObject* responder, const Command& command, std::function<void()> perform,
                   std::function<CommandState()> validate = {});

/// Puts `next` behind a view or a window in the chain, as a window's document stands behind it.
void setNextResponder(QObject* responder, QObject* next);

/// The ordinary window that was active last. Palettes, dialogs and pop-ups never count.
QWidget* frontWindow();

// `origin` is the widget at which the chain starts; a window stands for its focused view, and none
// for the active window.

CommandState validateCommand(const Command& command, QWidget* origin = nullptr);

/// Performs the command if it is enabled. What it throws is reported and goes no further.
bool performCommand(const Command& command, QWidget* origin = nullptr);

/// Inserts an item, with its shortcuts, that is brought up to date before it is shown or typed.
/// A context menu passes its view as the origin.
QAction* addCommand(QMenu* menu, const Command& command, QWidget* origin = nullptr,
                    QAction* before = nullptr);

/// An action for a toolbar or a button, which stays up to date by itself. It belongs to `owner` and
/// acts on that widget's window.
QAction* createCommandAction(const Command& command, QWidget* owner);
