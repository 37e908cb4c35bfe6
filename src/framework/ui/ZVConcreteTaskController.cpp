#include "framework/ui/ZVConcreteTaskController.h"

#include "framework/core/Strings.h"
#include "framework/ui/TaskRow.h"
#include "framework/ui/WindowDimensions.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVView.h"
#include "platform/system/DesktopServices.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace {

constexpr auto activityViewerKey = "ZVKorvaneActivityViewer";
constexpr auto attachedActivityViewerKey = "ZVKorvaneAttachedActivityViewer";

constexpr int minimumStackWidth = 300;
constexpr int usualStackWidth = 420;
constexpr int maximumStackWidth = 1000;
/// Beyond this the stack scrolls.
constexpr int usualHeightLimit = 539;

/// The stacks that take tasks, by their window.
std::map<QWidget*, QPointer<ZVConcreteTaskController>> openStacks;

/// Keeps its children as wide as itself.
class Column final : public QWidget {
    void resizeEvent(QResizeEvent*) override
    {
        for (QWidget* view : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            view->resize(width(), view->height());
    }
};

class ActivityWindow final : public ZVConcreteTaskController {
public:
    ActivityWindow()
        : ZVConcreteTaskController(nullptr)
    {
        setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowTitle(localized("Activity"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_AlwaysShowToolTips);
        resize(usualStackWidth, 1);
    }

private:
    void appear() override
    {
        loadDimensionsFromPrefs(*this, activityViewerKey, Qt::Horizontal);
        show();
    }

    void saveFrame() override { saveDimensionsToPrefs(*this, activityViewerKey); }

    void fitStack(int stackHeight, int smallest) override
    {
        setMinimumSize(minimumStackWidth, smallest);
        setMaximumSize(maximumStackWidth, stackHeight);
        resize(width(), std::min(stackHeight, std::max(height(), usualHeightLimit)));
    }

    /// Closed by the person, it would take with it the only way to cancel.
    void closeEvent(QCloseEvent* event) override { event->setAccepted(!event->spontaneous()); }
};

/// A child of the window, so that it follows it everywhere. Its left edge is dragged to widen it.
class ActivityCard final : public ZVConcreteTaskController {
public:
    explicit ActivityCard(QWidget* window)
        : ZVConcreteTaskController(window)
    {
        setAccessibleName(localized("Activity"));
        setAttribute(Qt::WA_NoMousePropagation);
        setContentsMargins(inset, inset, inset, inset);
        setBackgroundRole(QPalette::Window);
        setMouseTracking(true);
        findChild<QScrollArea*>()->setCursor(Qt::ArrowCursor);
        window->installEventFilter(this);
    }

private:
    static constexpr int shadow = 8;
    static constexpr int inset = shadow + 2;
    /// Keeps clear of the scroll bar and the status line.
    static constexpr int bottomGap = 44;
    static constexpr int sideGap = 8;

    void appear() override
    {
        resize(usualStackWidth + 2 * inset, height());
        loadDimensionsFromPrefs(*this, attachedActivityViewerKey, Qt::Horizontal);
        wantedWidth_ = width();
        place();
        show();
    }

    void saveFrame() override
    {
        resize(wantedWidth_, height());
        saveDimensionsToPrefs(*this, attachedActivityViewerKey);
    }

    void fitStack(int stackHeight, int) override
    {
        wantedHeight_ = std::min(stackHeight, usualHeightLimit) + 2 * inset;
        place();
    }

    void place()
    {
        wantedWidth_ = std::clamp(wantedWidth_, minimumStackWidth, maximumStackWidth);
        const QRect room = parentWidget()->rect().adjusted(sideGap, 0, -sideGap, -bottomGap);
        QRect frame(QPoint(), QSize(wantedWidth_, wantedHeight_).boundedTo(room.size()));
        frame.moveBottomRight(room.bottomRight());
        setGeometry(frame);
        raise();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        return false;
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() == Qt::NoButton) {
            setCursor(event->pos().x() < inset ? Qt::SizeHorCursor : Qt::ArrowCursor);
        } else if (cursor().shape() == Qt::SizeHorCursor) {
            wantedWidth_ = width() - event->pos().x() + shadow;
            place();
        }
    }

    void paintEvent(QPaintEvent*) override
    {
        constexpr double radius = 8;
        const QRectF card = QRectF(rect()).adjusted(shadow + 0.5, shadow + 0.5, -shadow - 0.5, -shadow - 0.5);

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 6));
        for (int spread = 1; spread < shadow - 1; ++spread) {
            painter.drawRoundedRect(card.adjusted(-spread, 2 - spread, spread, 2 + spread), radius + spread,
                                    radius + spread);
        }
        painter.setPen(faintTextColor(*this, 0.22f));
        painter.setBrush(palette().window());
        painter.drawRoundedRect(card, radius, radius);
    }

    int wantedWidth_ = 0;
    int wantedHeight_ = 0;
};

class StackedTaskView final : public TaskView {
public:
    StackedTaskView(std::shared_ptr<ZVProcessing> task, QWidget* window)
        : task_(std::move(task))
        , window_(window)
    {
    }

    ~StackedTaskView() override
    {
        if (row_)
            stack_->removeTask(row_);
    }

    void show(const TaskStatus& status) override
    {
        // A task that outlives its window moves to the shared one, so that it can still be cancelled.
        const bool hasWindow = window_ && window_->isVisible();
        if (row_ && !hasWindow && !stack_->isWindow())
            stack_->removeTask(std::exchange(row_, nullptr));

        if (!row_) {
            row_ = new TaskRow(task_, status.layout);
            stack_ = &ZVConcreteTaskController::forWindow(hasWindow ? window_->window() : nullptr);
            stack_->addTask(row_);
        }
        row_->setStatus(status);
    }

private:
    std::shared_ptr<ZVProcessing> task_;
    QPointer<QWidget> window_;
    /// Alive as long as the row is.
    ZVConcreteTaskController* stack_ = nullptr;
    QPointer<TaskRow> row_;
};

class ScreenDisplay final : public TaskDisplay {
public:
    std::unique_ptr<TaskView> addTask(std::shared_ptr<ZVProcessing> task, QObject* window) override
    {
        return std::make_unique<StackedTaskView>(std::move(task), qobject_cast<QWidget*>(window));
    }

    void presentError(const ZVError& error, QObject* window) override
    {
        ZVErrorPresenter::presentError(error, qobject_cast<QWidget*>(window));
    }

    void doNotify(const QString& title, const QString& body) override
    {
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            postNotification(title, body);
    }
};

} // namespace

ZVConcreteTaskController& ZVConcreteTaskController::forWindow(QWidget* window)
{
    auto& stack = openStacks[window];
    if (!stack && window)
        stack = new ActivityCard(window);
    else if (!stack)
        stack = new ActivityWindow;
    return *stack;
}

ZVConcreteTaskController::ZVConcreteTaskController(QWidget* parent)
    : QWidget(parent)
    , myScrollView_(new QScrollArea)
{
    myScrollView_->setFrameShape(QFrame::NoFrame);
    myScrollView_->setFocusPolicy(Qt::NoFocus);
    myScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    myScrollView_->setWidgetResizable(true);
    myScrollView_->setWidget(new Column);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins({});
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(myScrollView_);
}

void ZVConcreteTaskController::addTask(QWidget* view)
{
    views_.push_back(view);
    view->setParent(myScrollView_->widget());
    view->show();
    layOutStack();
    if (views_.size() == 1)
        appear();
}

void ZVConcreteTaskController::removeTask(QWidget* view)
{
    std::erase(views_, view);
    view->hide();
    // Later, since one of its own buttons may be what led here.
    view->deleteLater();
    if (!views_.empty())
        return layOutStack();

    saveFrame();
    hide();
    openStacks.erase(parentWidget());
    deleteLater();
}

void ZVConcreteTaskController::layOutStack()
{
    int total = 0;
    int smallest = 200;
    for (QWidget* view : views_) {
        view->setGeometry(0, total, myScrollView_->widget()->width(), view->height());
        total += view->height();
        smallest = std::min(smallest, view->height());
    }
    // One point short, which cuts off the separator under the last view.
    myScrollView_->widget()->setFixedHeight(total - 1);
    fitStack(total - 1, smallest - 1);
}

void installTaskDisplay()
{
    static ScreenDisplay display;
    TaskDisplay::current = &display;
}
