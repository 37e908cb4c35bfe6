#include "app/widgets/DocumentModalHelper.h"

#include "platform/system/Threads.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPainter>
#include <QPointer>
#include <QSizeGrip>
#include <QVariantAnimation>
#include <QWindow>

namespace {

constexpr int slideDistance = 35;
constexpr int slideMilliseconds = 350;
constexpr int cancelled = -1001;
constexpr auto sessionName = "documentModalSession";

void require(bool condition, const char* text)
{
    // A programming error, which no person can mend.
    if (!condition)
        qFatal("Invalid parameter not satisfying: %s", text);
}

/// Black over the whole document window, which lets the mouse through to where it is judged.
class ZVDimmingView final : public QWidget {
public:
    ZVDimmingView(QWidget* window, double alpha)
        : QWidget(window)
        , dimmingAlpha_(std::clamp(alpha, 0.0, 1.0))
    {
        setObjectName("documentModalDimming");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    double dimmingAlpha() const { return dimmingAlpha_; }
    double opacity() const { return opacity_; }
    void setOpacity(double opacity)
    {
        opacity_ = opacity;
        update();
    }

private:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor::fromRgbF(0, 0, 0, float(dimmingAlpha_ * opacity_)));
    }

    double dimmingAlpha_;
    double opacity_ = 0;
};

/// The panel in the document window that holds the helper and keeps the keyboard among its controls.
class HelperFrame final : public QWidget {
public:
    static constexpr int border = 1;

    explicit HelperFrame(QWidget* window)
        : QWidget(window)
        , opacity_(new QGraphicsOpacityEffect(this))
    {
        setObjectName("documentModalFrame");
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
        setGraphicsEffect(opacity_);
    }

    void setOpacity(double opacity)
    {
        opacity_->setOpacity(opacity);
        // Drawing through the effect costs a picture of the whole frame each time.
        opacity_->setEnabled(opacity < 1);
    }
    double opacity() const { return opacity_->isEnabled() ? opacity_->opacity() : 1; }

    /// Gives the focus to the helper's control that had it last, or else to its first.
    void focusHelper()
    {
        QWidget* last = focusWidget();
        if (last && isAncestorOf(last) && last->isEnabled() && last->isVisible())
            last->setFocus(Qt::ActiveWindowFocusReason);
        else if (const auto controls = focusableControls(); !controls.empty())
            controls.front()->setFocus(Qt::ActiveWindowFocusReason);
        else
            setFocus(Qt::ActiveWindowFocusReason);
    }

private:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    std::vector<QWidget*> focusableControls() const
    {
        std::vector<QWidget*> controls;
        for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain()) {
            if (isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled()
                && widget->isVisibleTo(this))
                controls.push_back(widget);
        }
        return controls;
    }

    bool focusNextPrevChild(bool next) override
    {
        const auto controls = focusableControls();
        if (controls.empty())
            return true;
        const auto here = std::find(controls.begin(), controls.end(), QApplication::focusWidget());
        const auto count = std::ptrdiff_t(controls.size());
        const auto index = here == controls.end() ? 0 : here - controls.begin();
        controls[std::size_t(((index + (next ? 1 : -1)) % count + count) % count)]->setFocus(
            next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    QGraphicsOpacityEffect* opacity_;
};

bool isMouseEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: return true;
    default: return false;
    }
}

bool isInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseMove: return static_cast<const QMouseEvent&>(event).buttons() != Qt::NoButton;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Wheel:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return isMouseEvent(event.type());
    }
}

} // namespace

/// One helper over one document window, from its arrival until its completion handler has run.
class ZVDocumentModalSession final : public QObject {
public:
    ZVDocumentModalSession(QWidget& window, QWidget& helper, DocumentModalOptions options)
        : QObject(&window)
        , documentWindow_(&window)
        , helperWindow_(&helper)
        , dimmingWindow_(new ZVDimmingView(&window, options.alpha))
        , frame_(new HelperFrame(&window))
        , placement_(options.placement ? std::move(options.placement) : standardDocumentModalPlacement)
        , completion_(std::move(options.completion))
        , preCompletion_(std::move(options.preCompletion))
    {
        setObjectName(sessionName);
    }

    ~ZVDocumentModalSession() override
    {
        // The window is going, and the helper stays the caller's.
        if (!completed_ && helperWindow_) {
            helperWindow_->hide();
            helperWindow_->setParent(nullptr);
        }
    }

    void start()
    {
        documentFocus_ = documentWindow_->focusWidget();
        configureHelperAppearance();
        QObject::connect(helperWindow_, &QObject::destroyed, this, [this] {
            // The caller deleted its helper: it may not be touched again.
            helperWindow_ = nullptr;
            finishWithResponse(0);
        });
        helperWindow_->installEventFilter(this);
        frame_->installEventFilter(this);
        documentWindow_->installEventFilter(this);
        qApp->installEventFilter(this);
        QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now->window() == documentWindow_ && !frame_->isAncestorOf(now) && now != frame_)
                activateHelper();
        });

        frame_->setOpacity(0);
        dimmingWindow_->setOpacity(0);
        dimmingWindow_->setGeometry(documentWindow_->rect());
        dimmingWindow_->show();
        frame_->show();
        helperWindow_->show();
        restack();
        activateHelper();
        inMainAsync(this, [this] { preparePresentationAnimation(); });
    }

    void finishWithResponse(int response)
    {
        if (ending_)
            return;
        ending_ = true;
        if (auto handler = std::exchange(preCompletion_, nullptr))
            handler(response);

        animation_.reset();
        helperRestingFrame_ = frame_->geometry();
        const double dimming = dimmingWindow_->opacity();
        const double helper = frame_->opacity();
        animate(
            [=, this](double progress) {
                dimmingWindow_->setOpacity(dimming * (1 - progress));
                frame_->setOpacity(helper * (1 - progress));
                frame_->move(helperRestingFrame_.topLeft() - QPoint(0, int(slideDistance * progress)));
            },
            [this, response] { completeFinishWithResponse(response); });
    }

    QWidget* helper() const { return helperWindow_; }

private:
    void configureHelperAppearance()
    {
        frame_->resize(helperWindow_->size() + QSize(2, 2) * HelperFrame::border);
        helperWindow_->setParent(frame_);
        helperWindow_->move(HelperFrame::border, HelperFrame::border);
    }

    void preparePresentationAnimation()
    {
        if (ending_)
            return;
        updateLayout();
        animate(
            [this](double progress) {
                dimmingWindow_->setOpacity(progress);
                frame_->setOpacity(progress);
                frame_->move(helperRestingFrame_.topLeft() - QPoint(0, int(slideDistance * (1 - progress))));
            },
            {});
    }

    /// Runs a change from 0 to 1 over the time of a slide; the last step is always taken.
    void animate(std::function<void(double)> step, std::function<void()> done)
    {
        step(0);
        animation_ = std::make_unique<QVariantAnimation>();
        animation_->setDuration(slideMilliseconds);
        animation_->setStartValue(0.0);
        animation_->setEndValue(1.0);
        animation_->setEasingCurve(QEasingCurve::InOutQuad);
        QObject::connect(animation_.get(), &QVariantAnimation::valueChanged, this,
                         [step](const QVariant& value) { step(value.toDouble()); });
        QObject::connect(animation_.get(), &QVariantAnimation::finished, this, [this, step, done] {
            step(1);
            if (done)
                inMainAsync(this, done);
        });
        animation_->start();
    }

    void updateLayout()
    {
        if (ending_ || updatingLayout_)
            return;
        updatingLayout_ = true;
        dimmingWindow_->setGeometry(documentWindow_->rect());
        if (helperWindow_)
            frame_->resize(helperWindow_->size() + QSize(2, 2) * HelperFrame::border);
        helperRestingFrame_ = placement_(*documentWindow_, *frame_);
        frame_->setGeometry(helperRestingFrame_);
        updatingLayout_ = false;
    }

    /// Keeps the dimming over whatever the window shows, and the helper over that.
    void restack()
    {
        dimmingWindow_->raise();
        frame_->raise();
    }

    void activateHelper()
    {
        if (ending_)
            return;
        if (!documentWindow_->isActiveWindow()) {
            documentWindow_->raise();
            documentWindow_->activateWindow();
        }
        frame_->raise();
        frame_->focusHelper();
    }

    bool shouldAllowDocumentEvent(const QEvent& event, QWidget& target) const
    {
        switch (event.type()) {
        case QEvent::Wheel:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::GestureOverride: return true;
        default: break;
        }
        const bool resizable = documentWindow_->minimumSize() != documentWindow_->maximumSize();
        // The window's own border belongs to the desktop; inside the window only a size grip resizes it.
        const bool mouse = isMouseEvent(event.type()) || event.type() == QEvent::MouseMove;
        return resizable && mouse && qobject_cast<QSizeGrip*>(&target) != nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == helperWindow_) {
            if (event->type() == QEvent::Close)
                inMainAsync(this, [this] { finishWithResponse(0); });
            else if (event->type() == QEvent::Resize)
                updateLayout();
            return false;
        }
        if (watched == documentWindow_) {
            switch (event->type()) {
            case QEvent::Resize: updateLayout(); break;
            case QEvent::WindowActivate: inMainAsync(this, [this] { activateHelper(); }); break;
            case QEvent::ChildAdded: inMainAsync(this, [this] { restack(); }); break;
            default: break;
            }
            return false;
        }
        if (!watched->isWidgetType() || ending_ || !isInput(*event))
            return false;
        auto& target = static_cast<QWidget&>(*watched);
        if (target.window() != documentWindow_ || &target == frame_ || frame_->isAncestorOf(&target))
            return false;
        if (shouldAllowDocumentEvent(*event, target))
            return false;

        // A shortcut taken as a key of its own goes no further, and its key press is then swallowed.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        activateHelper();
        if (event->type() == QEvent::MouseButtonPress
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
            && documentWindow_->windowHandle())
            documentWindow_->windowHandle()->startSystemMove();
        return true;
    }

    void completeFinishWithResponse(int response)
    {
        if (!ending_)
            return;
        const QWidget* focus = QApplication::focusWidget();
        const bool helperWasKey = focus && (focus == frame_ || frame_->isAncestorOf(focus));

        qApp->removeEventFilter(this);
        if (helperWindow_) {
            helperWindow_->removeEventFilter(this);
            QObject::disconnect(helperWindow_, nullptr, this, nullptr);
            helperWindow_->hide();
            helperWindow_->setParent(nullptr);
        }
        QObject::disconnect(qApp, nullptr, this, nullptr);
        documentWindow_->removeEventFilter(this);
        delete frame_;
        delete dimmingWindow_;
        completed_ = true;
        setParent(nullptr);

        if (helperWasKey && documentWindow_->isVisible()) {
            documentWindow_->raise();
            documentWindow_->activateWindow();
            if (documentFocus_ && documentFocus_->window() == documentWindow_)
                documentFocus_->setFocus(Qt::ActiveWindowFocusReason);
            else
                documentWindow_->setFocus(Qt::ActiveWindowFocusReason);
        }
        auto completion = std::exchange(completion_, nullptr);
        deleteLater();
        if (completion)
            completion(response);
    }

    bool ending_ = false;
    bool updatingLayout_ = false;
    bool completed_ = false;
    QPointer<QWidget> documentWindow_;
    QPointer<QWidget> helperWindow_;
    /// What had the keyboard in the document before, and has it back afterwards.
    QPointer<QWidget> documentFocus_;
    ZVDimmingView* dimmingWindow_;
    HelperFrame* frame_;
    DocumentModalPlacement placement_;
    std::function<void(int)> completion_;
    std::function<void(int)> preCompletion_;
    std::unique_ptr<QVariantAnimation> animation_;
    QRect helperRestingFrame_;
};

namespace {

ZVDocumentModalSession* sessionOf(const QWidget& window)
{
    return window.findChild<ZVDocumentModalSession*>(sessionName, Qt::FindDirectChildrenOnly);
}

} // namespace

QRect standardDocumentModalPlacement(const QWidget& document, const QWidget& frame)
{
    int top = 0;
    if (const auto* main = qobject_cast<const QMainWindow*>(&document); main && main->centralWidget())
        top = main->centralWidget()->mapTo(&document, QPoint()).y();
    return {QPoint((document.width() - frame.width()) / 2, top), frame.size()};
}

void beginDocumentModalHelper(QWidget& window, QWidget& helper, DocumentModalOptions options)
{
    require(isMainThread(), "isMainThread()");
    if (hasDocumentModalHelper(window)) {
        if (options.preCompletion)
            options.preCompletion(cancelled);
        QApplication::beep();
        if (options.completion)
            options.completion(cancelled);
        return;
    }
    require(helper.parentWidget() == nullptr, "helper.parentWidget() == nullptr");
    require(&helper != &window, "&helper != &window");
    (new ZVDocumentModalSession(window, helper, std::move(options)))->start();
}

void endDocumentModalHelper(QWidget& window, QWidget& helper, int response)
{
    require(isMainThread(), "isMainThread()");
    if (auto* session = sessionOf(window); session && session->helper() == &helper)
        session->finishWithResponse(response);
}

bool hasDocumentModalHelper(const QWidget& window)
{
    return sessionOf(window) != nullptr;
}
