#include "app/shell/MenuTypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

constexpr quint64 pauseMilliseconds = 1500;

/// The shortest of the titles that begin so, since nothing more could be typed to single that one out.
const QAction* bestMatch(const QMenu& menu, const QString& beginning)
{
    const QAction* best = nullptr;
    for (const QAction* item : menu.actions()) {
        if (item->isVisible() && item->iconText().startsWith(beginning, Qt::CaseInsensitive)
            && (!best || item->iconText().size() < best->iconText().size()))
            best = item;
    }
    return best;
}

/// By arrow key, because `setActiveAction` would open a submenu and hand it the rest of the word.
void moveTo(QMenu& menu, const QAction* item)
{
    if (!item || !item->isEnabled())
        return menu.setActiveAction(nullptr);
    for (auto steps = menu.actions().size(); steps > 0 && menu.activeAction() != item; --steps) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(&menu, &down);
    }
}

} // namespace

MenuTypeAhead::MenuTypeAhead()
{
    qApp->installEventFilter(this);
}

bool MenuTypeAhead::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::Show)
        return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (menu && event->type() == QEvent::KeyPress)
        return type(*menu, static_cast<const QKeyEvent&>(*event));
    if (menu)
        typed_.clear();
    return false;
}

bool MenuTypeAhead::type(QMenu& menu, const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.isEmpty() || !text.front().isPrint()
        || key.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (key.timestamp() - std::exchange(lastKeyMilliseconds_, key.timestamp()) > pauseMilliseconds)
        typed_.clear();
    if (typed_.isEmpty() && text == " ")
        return false;

    typed_ += text;
    moveTo(menu, bestMatch(menu, typed_));
    return true;
}
