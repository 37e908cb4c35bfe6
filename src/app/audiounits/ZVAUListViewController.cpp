#include "app/audiounits/ZVAUListViewController.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

constexpr int ownSizeAbove = 10;
constexpr QSize smallest(300, 200);

} // namespace

ZVAUContainerController::ZVAUContainerController(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ZVAUContainerController::doLoad(QWidget* view)
{
    auView_ = view;
    const QSize size = view ? view->size() : QSize();
    resize_ = view && size.width() > ownSizeAbove;
    if (resize_) {
        // Left out of the layout, which would size it after the container.
        view->setParent(this);
        view->move(0, 0);
        view->show();
        setFixedSize(size);
        view->installEventFilter(this);
    } else {
        if (view) {
            view->setParent(this);
            layout()->addWidget(view);
            view->show();
        }
        setMinimumSize(smallest);
    }
}

bool ZVAUContainerController::eventFilter(QObject* watched, QEvent* event)
{
    // A plug-in's own window may ask for another size at any time.
    if (watched == auView_ && event->type() == QEvent::Resize && auView_->size() != size()) {
        setFixedSize(auView_->size());
        emit resized();
    }
    return false;
}

ZVAUListViewController::ZVAUListViewController(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void ZVAUListViewController::addController(QWidget* view, const QString& name)
{
    removeItem(name);
    auto* container = new ZVAUContainerController(this);
    container->hide();
    layout()->addWidget(container);
    container->doLoad(view);
    effects_[name] = container;
}

void ZVAUListViewController::selectItem(const QString& name)
{
    if (name == current_)
        return;
    if (ZVAUContainerController* shown = container(current_))
        shown->hide();
    current_ = name;
    if (ZVAUContainerController* next = container(name))
        next->show();
}

void ZVAUListViewController::removeItem(const QString& name)
{
    const auto found = effects_.find(name);
    if (found == effects_.end())
        return;
    if (name == current_)
        current_.clear();
    found->second->hide();
    found->second->deleteLater();
    effects_.erase(found);
}

ZVAUContainerController* ZVAUListViewController::container(const QString& name) const
{
    const auto found = effects_.find(name);
    return found == effects_.end() ? nullptr : found->second;
}
