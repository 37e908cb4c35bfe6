#include "framework/ui/Popover.h"

#include <QScreen>

Popover::Popover(QWidget* anchor)
    : QFrame(anchor, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
}

void Popover::showRelativeTo(const QRect& rect)
{
    constexpr int gap = 4;
    const QRect target(parentWidget()->mapToGlobal(rect.topLeft()), rect.size());
    const QRect room = parentWidget()->screen()->availableGeometry();

    adjustSize();
    const int left =
        std::max(room.left(), std::min(target.center().x() - width() / 2, room.right() - width()));
    const bool fitsBelow = target.bottom() + gap + height() <= room.bottom();
    move(left, fitsBelow ? target.bottom() + gap : target.top() - gap - height());
    show();
}
