#include "app/widgets/ZVPaletteDelegate.h"

#include "framework/core/Strings.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

void forwardToFrontWindow(QKeyEvent* event)
{
    if (QWidget* front = frontWindow())
        QApplication::sendEvent(front->focusWidget() ? front->focusWidget() : front, event);
}

} // namespace

ZVPaletteDelegate::ZVPaletteDelegate(QString name, const QString& title)
    : QWidget(nullptr, Qt::Tool)
    , name_(std::move(name))
{
    setWindowTitle(localized(title));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_AlwaysShowToolTips);

    defaults().observe({visibleKey()}, this, [this] { followSetting(); });
    // Not before the subclass has built the contents.
    inMainAfter(0, this, [this] {
        if (wasVisible(name_))
            setVisible(true);
    });
}

bool ZVPaletteDelegate::wasVisible(const QString& name)
{
    return defaults().boolForKey(visibleKeyFor(name));
}

void ZVPaletteDelegate::togglePalette()
{
    setVisible(!isVisible());
}

void ZVPaletteDelegate::setVisible(bool visible)
{
    if (visible && !isVisible())
        restoreGeometry(defaults().value(frameKey()).toByteArray());
    QWidget::setVisible(visible);
    // What is open when the program quits opens at the next start.
    if (!QApplication::closingDown())
        defaults().setValue(visibleKey(), visible);
}

void ZVPaletteDelegate::followSetting()
{
    if (const bool wanted = defaults().boolForKey(visibleKey()); wanted != isVisible())
        setVisible(wanted);
}

void ZVPaletteDelegate::keyPressEvent(QKeyEvent* event)
{
    forwardToFrontWindow(event);
}

void ZVPaletteDelegate::keyReleaseEvent(QKeyEvent* event)
{
    forwardToFrontWindow(event);
}

bool ZVPaletteDelegate::event(QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
        defaults().setValue(frameKey(), saveGeometry());
    return QWidget::event(event);
}
