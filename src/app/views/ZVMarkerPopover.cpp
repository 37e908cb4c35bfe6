#include "app/views/ZVMarkerPopover.h"

#include "app/views/MarkerColors.h"
#include "app/views/ValueTransformers.h"
#include "framework/core/Strings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {

QIcon swatch(int index)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(markerColor(index));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 12, 12);
    return pixmap;
}

} // namespace

ZVMarkerPopover::ZVMarkerPopover(const ZVMarker& marker, Action action, QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , original_(marker)
    , action_(std::move(action))
    , nameField_(new QLineEdit(this))
    , locationField_(new QLineEdit(this))
    , colorField_(new QComboBox(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    nameField_->setAccessibleName(localized("Name"));
    locationField_->setAccessibleName(localized("Location"));
    colorField_->setAccessibleName(localized("Color"));
    for (int index = 0; index < ZVMarker::colorCount; ++index)
        colorField_->addItem(swatch(index), localized(QString("Marker Color %1").arg(index)));

    const auto button = [this](const QString& title, Command command) {
        auto* pushed = new QPushButton(title, this);
        pushed->setAutoDefault(false);
        connect(pushed, &QPushButton::clicked, this, [this, command] { finish(command); });
        return pushed;
    };
    previous_ = button(localized("Previous Marker"), Previous);
    previous_->setText("◀");
    previous_->setToolTip(localized("Previous Marker"));
    next_ = button(localized("Next Marker"), Next);
    next_->setText("▶");
    next_->setToolTip(localized("Next Marker"));
    // Until the owner says where the neighbours are, there is nowhere to step to.
    setNeighbours(false, false);
    auto* remove = button(localized("Delete"), Delete);
    auto* ok = button(localized("OK"), Confirm);
    ok->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(localized("Name:"), nameField_);
    form->addRow(localized("Location:"), locationField_);
    form->addRow(localized("Color:"), colorField_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous_);
    buttons->addWidget(next_);
    buttons->addStretch();
    buttons->addWidget(remove);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(nameField_, &QLineEdit::returnPressed, this, [this] { finish(Confirm); });
    connect(locationField_, &QLineEdit::returnPressed, this, [this] { finish(Confirm); });
    setMarker(marker);
}

void ZVMarkerPopover::setMarker(const ZVMarker& marker)
{
    original_ = marker;
    nameField_->setText(marker.name);
    locationField_->setText(
        ZVSelectionTransformer::sharedInstance().transformedValue(marker.position).value_or(""));
    colorField_->setCurrentIndex(ZVMarker::shownColorIndex(marker.colorIndex));
    nameField_->selectAll();
    nameField_->setFocus();
}

void ZVMarkerPopover::setNeighbours(bool before, bool after)
{
    previous_->setEnabled(before);
    next_->setEnabled(after);
}

ZVMarker ZVMarkerPopover::edited() const
{
    ZVMarker marker = original_;
    marker.name = nameField_->text();
    marker.colorIndex = colorField_->currentIndex();
    // A location that cannot be read keeps the marker where it was.
    if (const auto position =
            ZVSelectionTransformer::sharedInstance().reverseTransformedValue(locationField_->text()))
        marker.position = std::max<Frame>(0, *position);
    if (locationField_->text()
        == ZVSelectionTransformer::sharedInstance().transformedValue(original_.position))
        marker.position = original_.position;
    return marker;
}

void ZVMarkerPopover::showAt(const QRect& flag)
{
    adjustSize();
    move(flag.center().x() - width() / 2, flag.bottom() + 2);
    show();
    nameField_->setFocus();
}

void ZVMarkerPopover::finish(Command command)
{
    if (command == Previous || command == Next) {
        // What was typed is kept before the next marker is shown.
        const ZVMarker kept = edited();
        action_(original_, kept, Confirm);
        original_ = kept;
        action_(original_, kept, command);
        return;
    }
    command_ = command;
    close();
}

void ZVMarkerPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(Cancel);
        return;
    }
    QFrame::keyPressEvent(event);
}

void ZVMarkerPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    if (finished_)
        return;
    finished_ = true;
    // A click elsewhere closes it as it stands, which keeps the edit.
    action_(original_, edited(), command_);
    action_(original_, original_, Closed);
}
