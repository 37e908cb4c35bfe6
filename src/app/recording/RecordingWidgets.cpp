#include "app/recording/RecordingWidgets.h"

#include "app/recording/ZVRecorderSource.h"
#include "app/recording/ZVSoundRecordController.h"
#include "app/views/ZVMarkerPopover.h"
#include "framework/core/Strings.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

bool keyEditsMarker(const QString& text)
{
    return text == "m" || text == "t";
}

void editRecordedMarker(QWidget* over, const ZVMarker& marker,
                        std::function<void(const ZVMarker&, std::optional<ZVMarker>)> replace)
{
    auto* popover = new ZVMarkerPopover(marker, {}, over);
    popover->setAccessibleName(localized("Edit Marker"));
    popover->setAction([replace = std::move(replace)](const ZVMarker& shown, const ZVMarker& edited,
                                                      ZVMarkerPopover::Command command) {
        if (command == ZVMarkerPopover::Confirm)
            replace(shown, edited);
        else if (command == ZVMarkerPopover::Cancel || command == ZVMarkerPopover::Delete)
            replace(shown, std::nullopt);
    });
    popover->showAt(QRect(over->mapToGlobal(QPoint(over->width() / 2, 0)), QSize(1, 1)));
}

QLabel* makeTimeLabel(double scale)
{
    auto* label = new QLabel;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(localized("Recorded time"));
    return label;
}

RecordingMeters::RecordingMeters(const std::function<void(bool left)>& resetPeak, QWidget* parent)
    : QWidget(parent)
    , rows_(new QGridLayout(this))
{
    // One grid for both sides, so that their bars start and end together whatever the labels say.
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setColumnStretch(1, 1);
    const char* sides[] = {"Left", "Right"};
    for (int side = 0; side < 2; ++side) {
        rows_->addWidget(new QLabel(localized(sides[side])), side, 0);
        meters_[side] = new QProgressBar;
        meters_[side]->setRange(0, 1000);
        meters_[side]->setTextVisible(false);
        meters_[side]->setAccessibleName(localized(sides[side]));
        rows_->addWidget(meters_[side], side, 1);
        peaks_[side] = new QPushButton;
        // As wide as the widest peak it may show, so that a new peak moves nothing.
        peaks_[side]->setText(QStringLiteral("-888 dB"));
        peaks_[side]->setMinimumWidth(peaks_[side]->sizeHint().width());
        peaks_[side]->setText(ZVSoundRecordController::labelForValue(0));
        peaks_[side]->setToolTip(localized("The highest level since the last reset; press to reset it"));
        peaks_[side]->setAccessibleName(localized("Peak"));
        peaks_[side]->setFocusPolicy(Qt::NoFocus);
        connect(peaks_[side], &QPushButton::clicked, this, [resetPeak, side] { resetPeak(side == 0); });
        rows_->addWidget(peaks_[side], side, 2);
    }
}

void RecordingMeters::addToRow(bool left, QWidget* widget)
{
    const int row = left ? 0 : 1;
    rows_->addWidget(widget, row, ++lastColumns_[row]);
}

void RecordingMeters::showLevels(const ZVRecorderSource* source, std::span<const float, 2> heldPeaks)
{
    const float levels[] = {source ? source->leftLevel() : 0, source ? source->rightLevel() : 0};
    const bool peaked[] = {source && source->peakedLeft(), source && source->peakedRight()};
    for (int side = 0; side < 2; ++side) {
        meters_[side]->setValue(int(levels[side] / ZVRecorderSource::fullLevel * 1000));
        peaks_[side]->setText(ZVSoundRecordController::labelForValue(heldPeaks[std::size_t(side)]));
        peaks_[side]->setStyleSheet(peaked[side] ? "QPushButton { color: white; background: #E5484D; }" : "");
    }
}

RecordingVolumes::RecordingVolumes(RecordingMeters* meters, std::function<ZVRecorderSource*()> source,
                                   std::function<void()> toggleLocked)
    : QObject(meters)
    , source_(std::move(source))
{
    for (int side = 0; side < 2; ++side) {
        auto* slider = sliders_[side] = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setAccessibleName(localized("Input volume"));
        connect(slider, &QSlider::valueChanged, this, [this, side](int value) {
            if (auto* input = source_(); input && !showing_)
                side == 0 ? input->setLeftVolume(float(value) / 100)
                          : input->setRightVolume(float(value) / 100);
        });
        meters->addToRow(side == 0, slider);
    }
    locked_ = new QCheckBox(localized("Move both volumes together"));
    connect(locked_, &QCheckBox::toggled, this, [this, toggleLocked = std::move(toggleLocked)](bool locked) {
        if (auto* input = source_(); input && input->volumesLocked() != locked)
            toggleLocked();
    });
    showVolumes();
}

void RecordingVolumes::showVolumes()
{
    const auto* input = source_();
    const bool canSet[] = {input && input->canSetLeftVolume(), input && input->canSetRightVolume()};
    const float volumes[] = {input ? input->leftVolume() : 0, input ? input->rightVolume() : 0};
    showing_ = true;
    for (int side = 0; side < 2; ++side) {
        QSlider* slider = sliders_[side];
        slider->setEnabled(canSet[side]);
        if (!slider->isSliderDown())
            slider->setValue(int(volumes[side] * 100));
        // What the slider stands for, in the device's own decibels.
        slider->setToolTip(input ? QString::asprintf("%0.1f dB", input->volumeInDecibelsForVolume(
                                                                     float(slider->value()) / 100, true))
                                 : localized("Input volume"));
    }
    showing_ = false;
    locked_->setEnabled(canSet[0] || canSet[1]);
    const QSignalBlocker block(locked_);
    locked_->setChecked(input && input->volumesLocked());
}
