#include "support/Hand.h"

Hand::Hand()
{
    connect(&pacer_, &QTimer::timeout, this, &Hand::next);
    pacer_.start(5);
}

Hand::~Hand()
{
    if (xdotool_)
        xdotool_->waitForFinished();
}

Hand& Hand::then(const QStringList& gesture, Condition until)
{
    steps_.push_back({gesture, std::move(until)});
    return *this;
}

void Hand::next()
{
    if (steps_.empty() || (xdotool_ && xdotool_->state() != QProcess::NotRunning) || !waitingFor_())
        return;
    const auto [gesture, until] = steps_.front();
    steps_.pop_front();
    waitingFor_ = until;
    delete xdotool_;
    xdotool_ = new QProcess(this);
    xdotool_->start("xdotool", gesture);
}

QStringList pointerTo(const QPoint& place)
{
    return {"mousemove", QString::number(place.x()), QString::number(place.y())};
}
