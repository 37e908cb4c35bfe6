#include "app/support/ZVPaletteDelegate.h"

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
    inMainAfter(0, this, [this] { followSetting(); });
}

void ZVPaletteDelegate::togglePalette()
{
    defaults().setValue(visibleKey(), !isVisible());
    followSetting();
}

void ZVPaletteDelegate::followSetting()
{
    const bool wanted = defaults().boolForKey(visibleKey());
    if (wanted && !isVisible())
        restoreGeometry(defaults().value(frameKey()).toByteArray());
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

void ZVPaletteDelegate::closeEvent(QCloseEvent*)
{
    defaults().setValue(visibleKey(), false);
}

bool ZVPaletteDelegate::event(QEvent* event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible())
        defaults().setValue(frameKey(), saveGeometry());
    return QWidget::event(event);
}
