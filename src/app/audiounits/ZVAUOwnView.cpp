#include "app/audiounits/ZVAUOwnView.h"

#include "app/audiounits/ZVAUGenericView.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"
#include "platform/units/UnitError.h"
#include "platform/units/UnitView.h"

#include <QGuiApplication>
#include <QTimer>

namespace {

constexpr int idleMilliseconds = 30;

} // namespace

ZVAUOwnView::ZVAUOwnView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("ownView");
    setAttribute(Qt::WA_NativeWindow);
    // The plug-in draws all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ZVAUOwnView::~ZVAUOwnView() = default;

ZVAUOwnView* ZVAUOwnView::create(Unit& unit, QWidget* parent)
{
    if (!unit.description().hasOwnView || QGuiApplication::platformName() != "xcb")
        return nullptr;
    auto* own = new ZVAUOwnView(parent);
    try {
        own->view_ = UnitView::create(unit, std::uintptr_t(own->winId()));
    } catch (const UnitError& error) {
        qCInfo(ZVLogger) << "No own view:" << error.what();
        delete own;
        return nullptr;
    }
    own->followSize();
    auto* timer = new QTimer(own);
    connect(timer, &QTimer::timeout, own, [own, timer] {
        if (!own->view_->idle()) {
            timer->stop();
            return;
        }
        own->followSize();
    });
    timer->start(idleMilliseconds);
    return own;
}

void ZVAUOwnView::followSize()
{
    const QSize wanted(view_->width(), view_->height());
    if (wanted.width() > 0 && wanted.height() > 0 && wanted != size()) {
        setFixedSize(wanted);
        emit resized();
    }
}

QWidget* ZVAUOwnView::viewFor(Unit& unit)
{
    if (!defaults().boolForKey(genericViewKey)) {
        if (ZVAUOwnView* own = create(unit))
            return own;
    }
    return new ZVAUGenericView(unit);
}
