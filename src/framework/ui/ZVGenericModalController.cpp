#include "framework/ui/ZVGenericModalController.h"

#include "framework/core/Strings.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Threads.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QWindow>

ZVGenericModalController::ZVGenericModalController(const QString& title)
    : content_(new QVBoxLayout)
    , accessories_(new QHBoxLayout)
    , cancelButton_(new QPushButton(localized("Cancel")))
    , okButton_(new QPushButton(localized("OK")))
{
    setWindowTitle(localized(title));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addLayout(accessories_);
    buttons->addSpacing(24);
    buttons->addStretch();
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(18, 16, 18, 16);
    frame->setSpacing(18);
    content_->setSpacing(12);
    frame->addLayout(content_, 1);
    frame->addLayout(buttons);

    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancelButton_, &QPushButton::clicked, this, &ZVGenericModalController::cancel);
}

void ZVGenericModalController::runModalWithParent(QWidget* parent, Completion completion)
{
    if (parent)
        setParent(parent->window(), windowFlags());
    prepare(std::move(completion));
    if (ZVErrorPresenter::modalWaitsEnded())
        return cancel();

    if (parent) {
        open();
        return;
    }
    // Above the active window, without belonging to it: the dialog may live on its caller's stack.
    if (const QWidget* active = QApplication::activeWindow()) {
        winId();
        windowHandle()->setTransientParent(active->windowHandle());
    }
    exec();
}

bool ZVGenericModalController::runModal()
{
    runModalWithParent(nullptr);
    return wasOK_;
}

void ZVGenericModalController::runNonmodal(Completion completion)
{
    prepare(std::move(completion));
    show();
    raise();
    activateWindow();
}

void ZVGenericModalController::prepare(Completion completion)
{
    completion_ = std::move(completion);
    if (std::exchange(running_, true))
        return;
    wasOK_ = false;
    emit aboutToRun();

    // Return confirms wherever the focus is, and Tab goes through the bottom row from left to right
    // after everything else.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
    QWidgetList bottomRow;
    for (int index = 0; index < accessories_->count(); ++index) {
        if (QWidget* widget = accessories_->itemAt(index)->widget();
            widget && widget->focusPolicy() != Qt::NoFocus)
            bottomRow << widget;
    }
    bottomRow << cancelButton_ << okButton_;

    QWidget* previous = previousInFocusChain();
    while (
        previous != this
        && (previous->focusPolicy() == Qt::NoFocus || previous->focusProxy() || bottomRow.contains(previous)))
        previous = previous->previousInFocusChain();
    for (QWidget* next : bottomRow) {
        if (previous != this)
            setTabOrder(previous, next);
        previous = next;
    }
}

void ZVGenericModalController::ok()
{
    if (validateDialog())
        closeDialog(true);
}

void ZVGenericModalController::cancel()
{
    closeDialog(false);
}

bool ZVGenericModalController::validateDialog()
{
    return commitEditing(this);
}

void ZVGenericModalController::closeDialog(bool confirmed)
{
    if (!std::exchange(running_, false))
        return;
    wasOK_ = confirmed;
    done(confirmed ? Accepted : Rejected);
    emit closed();
    if (const Completion completion = std::exchange(completion_, nullptr))
        guarded([&] { completion(confirmed ? Response::OK : Response::Cancel); });
}
