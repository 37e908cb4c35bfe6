#include "framework/ui/TaskRow.h"

#include "framework/core/Strings.h"
#include "framework/ui/Buttons.h"
#include "framework/ui/Icons.h"
#include "framework/ui/ZVView.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVariantAnimation>

namespace {

constexpr int progressSteps = 1000;

/// One line of plain text that gives way in its middle when there is too little room.
class Caption final : public QLabel {
public:
    enum class Weight { Title, Detail };

    explicit Caption(Weight weight)
        : weight_(weight)
    {
        setTextFormat(Qt::PlainText);
        QFont adjusted = font();
        adjusted.setWeight(weight == Weight::Title ? QFont::DemiBold : QFont::Normal);
        setFont(adjusted);
    }

    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

private:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(weight_ == Weight::Title ? 1 : 0.7);
        painter.drawText(rect(), int(alignment()),
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, width() + 1));
    }

    Weight weight_;
};

} // namespace

/// A slim bar. Without a range, a short piece travels along it.
class TaskRow::Bar final : public QProgressBar {
public:
    Bar()
    {
        setFixedHeight(6);
        setTextVisible(false);
        setAccessibleName(localized("Progress"));
        sweep_.setStartValue(-pieceShare);
        sweep_.setEndValue(1.0);
        sweep_.setDuration(1400);
        sweep_.setLoopCount(-1);
        connect(&sweep_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    void setStatus(const TaskStatus& status)
    {
        setMaximum(status.indeterminate ? 0 : progressSteps);
        setValue(status.indeterminate ? 0 : qRound(status.progress * progressSteps));
        setEnabled(!status.paused && !status.cancelled);
        if (status.indeterminate)
            sweep_.start();
        else
            sweep_.stop();
        update();
    }

private:
    static constexpr double pieceShare = 0.3;

    void paintEvent(QPaintEvent*) override
    {
        const double radius = height() / 2.0;
        const auto piece = [&](double from, double share) {
            QPainterPath path;
            path.addRoundedRect(QRectF(from * width(), 0, share * width(), height()), radius, radius);
            return path;
        };
        const QPainterPath filled = maximum() == 0 ? piece(sweep_.currentValue().toDouble(), pieceShare)
                                                   : piece(0, double(value()) / progressSteps);

        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(piece(0, 1), faintTextColor(*parentWidget(), 0.14f));
        painter.fillPath(filled & piece(0, 1), isEnabled()
                                                   ? palette().color(QPalette::Active, QPalette::Highlight)
                                                   : faintTextColor(*parentWidget(), 0.4f));
    }

    QVariantAnimation sweep_;
};

TaskRow::TaskRow(std::shared_ptr<ZVProcessing> task, TaskStatus::Layout layout)
    : isSimple_(layout == TaskStatus::Layout::Simple)
    , imageView_(new QLabel)
    , initialName_(new Caption(Caption::Weight::Title))
    , taskNameField_(new Caption(Caption::Weight::Detail))
    , timeLeft_(new Caption(Caption::Weight::Detail))
    , progress_(new Bar)
    , pauseButton_(new ZVHoverButton("DownloadPause", localized("Pause")))
    , stopButton_(new ZVHoverButton("cancelTask", localized("Cancel")))
{
    arrange();
    connect(pauseButton_, &QAbstractButton::clicked, this, [task] { task->togglePause(); });
    connect(stopButton_, &QAbstractButton::clicked, this, [task] { task->cancel(); });
}

void TaskRow::arrange()
{
    auto* details = new QHBoxLayout;
    details->setSpacing(10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    if (isSimple_) {
        details->addWidget(initialName_);
        texts->addLayout(details);
        texts->addWidget(progress_);
    } else {
        texts->addWidget(initialName_);
        texts->addWidget(progress_);
        texts->addLayout(details);
    }
    taskNameField_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Where a row is crowded the names give way, and the time left stays whole.
    timeLeft_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    details->addWidget(taskNameField_, 1);
    details->addWidget(timeLeft_);

    imageView_->setContentsMargins(0, 0, 12, 0);
    imageView_->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 11);
    row->setSpacing(0);
    row->addWidget(imageView_);
    row->addLayout(texts, 1);
    row->addSpacing(10);
    row->addWidget(pauseButton_);
    row->addWidget(stopButton_);
    setFixedHeight(sizeHint().height());
}

void TaskRow::setStatus(const TaskStatus& status)
{
    showIconOf(status.file);
    setAccessibleName(status.subTaskName);
    initialName_->setText(status.subTaskName);
    taskNameField_->setText(status.taskName);
    timeLeft_->setText(status.indeterminate || status.timeLeft.isEmpty() ? "--" : status.timeLeft);
    progress_->setStatus(status);

    stopButton_->setEnabled(status.canCancel && !status.cancelled);
    // A paused task can always be resumed, or it might never end.
    pauseButton_->setEnabled((status.canPause || status.paused) && !status.cancelled);
    if (status.paused)
        pauseButton_->setIconFamily("Resume", localized("Resume"));
    else
        pauseButton_->setIconFamily("DownloadPause", localized("Pause"));
}

void TaskRow::showIconOf(const QString& file)
{
    if (std::exchange(file_, file) == file)
        return;

    // By its name alone: the file may not exist yet, or lie on a slow volume.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchExtension);
    const QIcon icon = QIcon::fromTheme(type.iconName(), tintedIcon("soundFile"));
    imageView_->setPixmap(icon.pixmap(QSize(32, 32), devicePixelRatioF()));
    imageView_->setVisible(!file.isEmpty());
}

void TaskRow::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(0, height() - 1, width(), 1, faintTextColor(*this, 0.12f));
}
