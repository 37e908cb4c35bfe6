#include "framework/ui/Commands.h"

#include "framework/core/Strings.h"
#include "framework/ui/Icons.h"
#include "platform/system/Threads.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include <unordered_map>

namespace {

struct Handler {
    std::function<void()> perform;
    std::function<CommandState()> validate;
};

struct Responder {
    std::map<std::string, Handler, std::less<>> handlers;
    QPointer<QObject> next;
};

class CommandAction final : public QAction {
public:
    enum class Place { Menu, Button };

    CommandAction(const Command& command, Place place, QWidget* owner, QWidget* origin);

    void refresh();

    bool isAlwaysInView() const { return place_ == Place::Button; }

private:
    QWidget* origin() const;

    Command command_;
    Place place_;
    QPointer<QWidget> origin_;
};

class Dispatcher final : public QObject {
public:
    static Dispatcher& instance()
    {
        static auto* dispatcher = new Dispatcher;
        return *dispatcher;
    }

    Responder& responder(QObject* object)
    {
        const auto [entry, isNew] = responders_.try_emplace(object);
        if (isNew)
            connect(object, &QObject::destroyed, this, [=, this] { responders_.erase(object); });
        return entry->second;
    }

    const Handler* handlerFor(const Command& command, QWidget* origin) const
    {
        if (!origin)
            origin = QApplication::activeWindow() ? QApplication::activeWindow() : frontWindow();
        if (const Handler* handler = findFrom(origin, command))
            return handler;

        const QWidget* window = origin ? origin->window() : nullptr;
        if (window && window->isModal())
            return nullptr;
        if (window && window->windowType() != Qt::Window) {
            if (const Handler* handler = findFrom(frontWindow(), command))
                return handler;
        }
        return findIn(qApp, command);
    }

    QWidget* frontWindow() const
    {
        const auto front = std::find_if(windows_.rbegin(), windows_.rend(),
                                        [](const auto& window) { return window && window->isVisible(); });
        return front == windows_.rend() ? nullptr : front->data();
    }

    void watch(CommandAction* action)
    {
        std::erase(actions_, nullptr);
        actions_.emplace_back(action);
    }

private:
    Dispatcher()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            bringToFront(window);
        qApp->installEventFilter(this);
        // Whatever changes a command's state is an event, so after events is often enough, and an idle
        // program stays idle.
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { refreshWhere(&CommandAction::isAlwaysInView); });
    }

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Qt passes over the shortcut of a disabled action, so a stale state would swallow the key.
            refreshWhere([](const CommandAction& action) { return !action.shortcut().isEmpty(); });
            break;
        case QEvent::Show:
        case QEvent::WindowActivate: bringToFront(qobject_cast<QWidget*>(receiver)); break;
        case QEvent::FocusIn:
            if (receiver->isWidgetType() && !qobject_cast<QMenuBar*>(receiver)
                && !qobject_cast<QMenu*>(receiver))
                focusOutsideMenus_ = static_cast<QWidget*>(receiver);
            break;
        default: break;
        }
        return false;
    }

    void bringToFront(QWidget* window)
    {
        if (!window || window->windowType() != Qt::Window)
            return;
        std::erase_if(windows_, [=](const auto& other) { return !other || other == window; });
        windows_.emplace_back(window);
    }

    void refreshWhere(const std::function<bool(const CommandAction&)>& wanted)
    {
        // Indexed, since a refresh may lay out a toolbar that makes further actions.
        // NOLINTNEXTLINE(modernize-loop-convert)
        for (std::size_t index = 0; index < actions_.size(); ++index) {
            if (actions_[index] && wanted(*actions_[index]))
                actions_[index]->refresh();
        }
    }

    QWidget* focusedViewOf(QWidget* window) const
    {
        QWidget* view = window->focusWidget();
        if (qobject_cast<QMenuBar*>(view))
            view = focusOutsideMenus_;
        return view && view->window() == window ? view : window;
    }

    const Handler* findFrom(QWidget* origin, const Command& command) const
    {
        QWidget* view = origin && origin->isWindow() ? focusedViewOf(origin) : origin;
        for (; view; view = view->isWindow() ? nullptr : view->parentWidget()) {
            if (const Handler* handler = findIn(view, command))
                return handler;
        }
        return nullptr;
    }

    const Handler* findIn(QObject* object, const Command& command) const
    {
        const auto entry = responders_.find(object);
        if (entry == responders_.end())
            return nullptr;
        const auto& [handlers, next] = entry->second;
        const auto handler = handlers.find(std::string_view(command.id));
        return handler != handlers.end() ? &handler->second : findIn(next, command);
    }

    std::unordered_map<QObject*, Responder> responders_;
    std::vector<QPointer<QWidget>> windows_;
    std::vector<QPointer<CommandAction>> actions_;
    QPointer<QWidget> focusOutsideMenus_;
};

CommandState stateOf(const Handler* handler)
{
    if (!handler || !handler->validate)
        return handler != nullptr;
    CommandState state = false;
    guarded([&] { state = handler->validate(); });
    return state;
}

CommandAction::CommandAction(const Command& command, Place place, QWidget* owner, QWidget* origin)
    : QAction(localized(command.title), owner)
    , command_(command)
    , place_(place)
    , origin_(origin)
{
    setObjectName(command.id);
    if (*command.icon)
        setIcon(tintedIcon(command.icon));
    setIconVisibleInMenu(false);
    if (place == Place::Menu)
        setShortcuts(QKeySequence::listFromString(command.shortcuts));

    connect(this, &QAction::triggered, this, [this] {
        const QPointer self = this;
        // QPointer tests the pointer it is given, after which the analyser takes `this` for possibly null.
        // NOLINTNEXTLINE(clang-analyzer-core.CallAndMessage)
        performCommand(command_, this->origin());
        if (self)
            refresh();
    });
    Dispatcher::instance().watch(this);
}

QWidget* CommandAction::origin() const
{
    return origin_ && place_ == Place::Button ? origin_->window() : origin_.data();
}

void CommandAction::refresh()
{
    const CommandState state = validateCommand(command_, origin());
    QString title = state.title.isEmpty() ? localized(command_.title) : state.title;
    title.replace('&', "&&");
    // A menu shows what follows a tab where the shortcut goes.
    if (place_ == Place::Menu && *command_.keysShown)
        title += '\t' + QKeySequence(command_.keysShown).toString(QKeySequence::NativeText);
    setText(title);
    setEnabled(state.enabled);
    setCheckable(state.checked.has_value());
    setChecked(state.checked.value_or(false));
    // Only a change of icon makes a new one.
    const QString icon = state.icon ? state.icon : command_.icon;
    if (!icon.isEmpty() && property("iconName").toString() != icon) {
        setIcon(tintedIcon(icon));
        setProperty("iconName", icon);
    }
}

} // namespace

CommandState CommandState::checkedIf(bool isChecked) const
{
    CommandState state = *this;
    state.checked = isChecked;
    return state;
}

CommandState CommandState::withIcon(const char* iconName) const
{
    CommandState state = *this;
    state.icon = iconName;
    return state;
}

CommandState CommandState::titled(QString localizedTitle) const
{
    CommandState state = *this;
    state.title = std::move(localizedTitle);
    return state;
}

void handleCommand(QObject* responder, const Command& command, std::function<void()> perform,
                   std::function<CommandState()> validate)
{
    Dispatcher::instance().responder(responder).handlers[command.id] = {std::move(perform),
                                                                        std::move(validate)};
}

void setNextResponder(QObject* responder, QObject* next)
{
    Dispatcher::instance().responder(responder).next = next;
}

QWidget* frontWindow()
{
    return Dispatcher::instance().frontWindow();
}

CommandState validateCommand(const Command& command, QWidget* origin)
{
    return stateOf(Dispatcher::instance().handlerFor(command, origin));
}

bool performCommand(const Command& command, QWidget* origin)
{
    const Handler* handler = Dispatcher::instance().handlerFor(command, origin);
    if (!stateOf(handler).enabled)
        return false;

    // A copy, since the command may destroy its own responder.
    bool performed = false;
    guarded([&, perform = handler->perform] {
        perform();
        performed = true;
    });
    return performed;
}

QAction* addCommand(QMenu* menu, const Command& command, QWidget* origin, QAction* before)
{
    auto* action = new CommandAction(command, CommandAction::Place::Menu, menu, origin);
    menu->insertAction(before, action);
    QObject::connect(menu, &QMenu::aboutToShow, action, [action] { action->refresh(); });
    return action;
}

QAction* createCommandAction(const Command& command, QWidget* owner)
{
    auto* action = new CommandAction(command, CommandAction::Place::Button, owner, owner);
    action->refresh();
    return action;
}
