#include "app/widgets/QWPreferenceWindowController.h"

#include "app/widgets/QWPrefPaneIconView.h"
#include "app/widgets/ZVBasicPrefsPanel.h"
#include "framework/core/Strings.h"
#include "framework/ui/Icons.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr auto showAllIdentifier = "QWPPToolbarShowAll";

QString pointString(QPoint point)
{
    return QString("{%1, %2}").arg(point.x()).arg(point.y());
}

QSize sizeFromString(const QString& text)
{
    const QStringList parts = QString(text).remove('{').remove('}').split(',');
    return parts.size() == 2 ? QSize(parts[0].trimmed().toInt(), parts[1].trimmed().toInt()) : QSize();
}

} // namespace

QWPreferenceWindowController::QWPreferenceWindowController(const QString& autosaveName, QWidget* parent)
    : QMainWindow(parent, Qt::Window)
    , autosaveName_(autosaveName)
    , content_(new QStackedWidget)
    , iconView_(new QWPrefPaneIconView(7))
{
    setWindowTitle(localized("Preferences"));
    setCentralWidget(content_);
    content_->addWidget(iconView_);
    iconView_->setOnChoose([this](const QString& identifier) { selectPaneWithIdentifier(identifier, true); });
    iconView_->setDisplayName([](const QString& category) { return localized(category); });
}

QWPreferenceWindowController::~QWPreferenceWindowController()
{
    // The panes own their views.
    while (content_->count() > 1)
        content_->removeWidget(content_->widget(1));
}

bool QWPreferenceWindowController::addPane(ZVBasicPrefsPanel* pane, const QString& identifier)
{
    if (panes_.contains(identifier))
        return false;
    panes_[identifier] = pane;
    order_ << identifier;
    iconView_->addIcon({identifier, pane->icon(), pane->label(), pane->category()});
    return true;
}

QStringList QWPreferenceWindowController::toolbarIdentifiers() const
{
    QStringList sorted = order_;
    std::sort(sorted.begin(), sorted.end(), [](const QString& left, const QString& right) {
        return left.compare(right, Qt::CaseInsensitive) < 0;
    });
    return sorted;
}

QString QWPreferenceWindowController::activeIdentifier() const
{
    for (const auto& [identifier, pane] : panes_)
        if (pane == activePane_)
            return identifier;
    return {};
}

void QWPreferenceWindowController::buildToolbar()
{
    toolbar_ = addToolBar(localized("Preferences"));
    toolbar_->setObjectName("QWPPToolbar" + autosaveName_);
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setIconSize(QSize(24, 24));
    toolbar_->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    items_ = new QActionGroup(this);

    if (usesConfigurationPane_) {
        QAction* all = toolbar_->addAction(tintedIcon("showAll"), localized("Show All"), this,
                                           [this] { selectIconViewPane(); });
        all->setData(showAllIdentifier);
        all->setToolTip(localized("Show All"));
        all->setCheckable(true);
        items_->addAction(all);
        toolbar_->addSeparator();
    }
    for (const QString& identifier : toolbarIdentifiers()) {
        ZVBasicPrefsPanel* pane = panes_[identifier];
        QAction* item = toolbar_->addAction(pane->icon(), localized(pane->label()), this, [this, identifier] {
            selectPaneWithIdentifier(identifier, true);
        });
        item->setData(identifier);
        item->setToolTip(localized(pane->label()));
        item->setCheckable(true);
        items_->addAction(item);
    }
}

void QWPreferenceWindowController::showEvent(QShowEvent* event)
{
    if (!toolbar_) {
        buildToolbar();
        if (!order_.isEmpty())
            selectPaneWithIdentifier(toolbarIdentifiers().first(), false);
    } else if (activePane_ && closed_) {
        activePane_->willSelect();
        activePane_->didSelect();
    }
    closed_ = false;
    if (!placed_) {
        placed_ = true;
        const QSize corner = sizeFromString(defaults().stringForKey(positionKey()));
        if (defaults().value(positionKey()).isValid())
            move(corner.width(), corner.height());
        else
            // The panes' layouts settle their size only after the first show.
            QTimer::singleShot(0, this, [this] {
                if (const QScreen* screen = this->screen())
                    move(screen->availableGeometry().center() - frameGeometry().center() + pos());
                keepOnScreen();
            });
    }
    QMainWindow::showEvent(event);
}

void QWPreferenceWindowController::markToolbar(const QString& identifier)
{
    if (!items_)
        return;
    for (QAction* item : items_->actions())
        item->setChecked(item->data().toString() == identifier);
}

void QWPreferenceWindowController::setFixedView(QWidget* view)
{
    auto* frame = new QWidget;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(takeCentralWidget(), 1);
    column->addWidget(view);
    setCentralWidget(frame);
    fixedView_ = view;
}

bool QWPreferenceWindowController::selectPaneWithIdentifier(const QString& identifier, bool)
{
    if (shouldSelect_ && panes_.contains(identifier) && !shouldSelect_(identifier)) {
        markToolbar(activeIdentifier());
        return false;
    }
    savePaneSize();
    identifier_ = identifier;
    const auto found = panes_.find(identifier);
    if (found == panes_.end())
        return false;
    ZVBasicPrefsPanel* pane = found->second;
    if (pane == activePane_) {
        markToolbar(identifier);
        return true;
    }
    QWidget* view = pane->mainView();
    if (!view) {
        qCInfo(ZVLogger).noquote() << QString("Preference Pane \"%1\" has no view").arg(identifier);
        markToolbar(activeIdentifier());
        return false;
    }
    ZVBasicPrefsPanel* previous = activePane_;
    if (previous)
        previous->willUnselect();
    pane->willSelect();
    changeContentView(view);
    if (previous)
        previous->didUnselect();
    pane->didSelect();
    activePane_ = pane;
    setWindowTitle(localized(pane->label()));
    markToolbar(identifier);
    return true;
}

void QWPreferenceWindowController::deselectActivePane()
{
    if (!activePane_)
        return;
    activePane_->willUnselect();
    activePane_->didUnselect();
    activePane_ = nullptr;
}

void QWPreferenceWindowController::selectIconViewPane()
{
    savePaneSize();
    identifier_.clear();
    deselectActivePane();
    setWindowTitle(localized("Preferences"));
    changeContentView(iconView_);
    markToolbar(showAllIdentifier);
}

void QWPreferenceWindowController::setSortByCategory(bool sort)
{
    iconView_->setSortByCategory(sort);
    if (!activePane_ && content_->currentWidget() == iconView_)
        changeContentView(iconView_);
}

void QWPreferenceWindowController::changeContentView(QWidget* view)
{
    const int previousWidth = content_->width();
    if (content_->indexOf(view) < 0)
        content_->addWidget(view);
    content_->setCurrentWidget(view);

    const QSize fitting = view->sizeHint().expandedTo(view->minimumSizeHint());
    int width = std::max(previousWidth, fitting.width());
    int height = fitting.height();
    if (!identifier_.isEmpty() && defaults().value(paneSizeKey(identifier_)).isValid()) {
        const QSize saved = sizeFromString(defaults().stringForKey(paneSizeKey(identifier_)));
        if (width != previousWidth && width < saved.width())
            width = saved.width();
        height = std::max(saved.height(), height);
    }
    // The stack keeps the largest page's minimum; only the shown one counts.
    for (int index = 0; index < content_->count(); ++index)
        content_->widget(index)->setSizePolicy(
            content_->widget(index) == view ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            content_->widget(index) == view ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    content_->setMinimumSize(view->minimumSizeHint().expandedTo(QSize(0, 0)));
    // The window's own minimum, and that of the frame over a fixed row, are still the last pane's until
    // their layouts hear of the new one, and would stop a shorter pane from shrinking it.
    for (QWidget* holder = content_->parentWidget(); holder && holder != this;
         holder = holder->parentWidget())
        if (QLayout* column = holder->layout())
            column->activate();
    if (QLayout* frame = layout())
        frame->activate();
    const QSize decoration = size() - content_->size();
    const int fixedHeight = fixedView_ ? fixedView_->sizeHint().height() : 0;
    resize(QSize(width, height)
           + (isVisible() ? decoration
                          : QSize(0, (toolbar_ ? toolbar_->sizeHint().height() : 0) + fixedHeight)));
    QTimer::singleShot(0, this, [this] { keepOnScreen(); });
}

void QWPreferenceWindowController::keepOnScreen()
{
    const QScreen* screen = this->screen();
    if (!screen || !isVisible())
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const int top = std::max(room.top(), std::min(frame.top(), room.bottom() - frame.height()));
    const int left = std::max(room.left(), std::min(frame.left(), room.right() - frame.width()));
    if (top != frame.top() || left != frame.left())
        move(left, top);
}

void QWPreferenceWindowController::savePaneSize()
{
    if (!identifier_.isEmpty() && isVisible())
        defaults().setValue(paneSizeKey(identifier_),
                            QString("{%1, %2}").arg(content_->width()).arg(content_->height()));
}

void QWPreferenceWindowController::saveWindowPos()
{
    defaults().setValue(positionKey(), pointString(pos()));
}

void QWPreferenceWindowController::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the window as its close box does, unless a control took the key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        return void(close());
    QMainWindow::keyPressEvent(event);
}

void QWPreferenceWindowController::closeEvent(QCloseEvent* event)
{
    if (shouldClose_ && !shouldClose_())
        return event->ignore();
    savePaneSize();
    saveWindowPos();
    if (activePane_) {
        activePane_->willUnselect();
        activePane_->didUnselect();
    }
    closed_ = true;
    emit closing();
    event->accept();
}
