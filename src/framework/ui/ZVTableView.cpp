#include "framework/ui/ZVTableView.h"

#include "framework/ui/CommandTable.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class RoomyRows final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 8);
    }
};

} // namespace

ZVTableView::ZVTableView(QWidget* parent)
    : QTreeView(parent)
{
    setItemDelegate(new RoomyRows(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(ExtendedSelection);

    handleCommand(
        this, command::selectAll, [this] { selectAll(); }, [this] { return hasRows(); });
    handleCommand(
        this, command::clear, [this] { emit clearRequested(); },
        [this] { return !selectedIndexes().isEmpty(); });
}

void ZVTableView::setPlaceholderText(const QString& text)
{
    placeholderText_ = text;
    viewport()->update();
}

bool ZVTableView::hasRows() const
{
    return model() && model()->rowCount() > 0;
}

void ZVTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
        emit clearRequested();
    else
        QTreeView::keyPressEvent(event);
}

void ZVTableView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (hasRows())
        return;

    QPainter painter(viewport());
    painter.setOpacity(0.55);
    painter.drawText(viewport()->rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     placeholderText_);
}
