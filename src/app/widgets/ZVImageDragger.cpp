#include "app/widgets/ZVImageDragger.h"

#include "app/widgets/ZVValueDisplayer.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

namespace {

QPixmap translucent(const QPixmap& image)
{
    QPixmap result(image.size());
    result.setDevicePixelRatio(image.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(0.6);
    painter.drawPixmap(0, 0, image);
    return result;
}

} // namespace

ZVImageDragger::ZVImageDragger(const QPixmap& image, const QRect& bounds, QPoint location)
    : image_(translucent(image))
    , bounds_(bounds)
    , location_(location)
    , currentWindow_(QApplication::topLevelAt(location))
{
}

ZVImageDragger::~ZVImageDragger()
{
    delete view_;
}

void ZVImageDragger::dragTo(QPoint location)
{
    if (location == location_)
        return;
    bounds_.translate(location - std::exchange(location_, location));
    currentWindow_ = QApplication::topLevelAt(location);
    place();
}

void ZVImageDragger::setHide(bool hidden)
{
    hidden_ = hidden;
    place();
}

void ZVImageDragger::terminate(bool animate)
{
    hidden_ = true;
    if (QLabel* view = std::exchange(view_, nullptr); view && animate)
        fadeAway(view, 250);
    else
        delete view;
}

void ZVImageDragger::place()
{
    if (hidden_ || (view_ && currentWindow_ && view_->parentWidget() != currentWindow_))
        delete std::exchange(view_, nullptr).data();
    if (!hidden_ && !view_ && currentWindow_) {
        view_ = new QLabel(currentWindow_);
        view_->setAttribute(Qt::WA_TransparentForMouseEvents);
        view_->setScaledContents(true);
        view_->setPixmap(image_);
    }
    if (view_) {
        view_->setGeometry({view_->parentWidget()->mapFromGlobal(bounds_.topLeft()), bounds_.size()});
        view_->show();
    }
}
