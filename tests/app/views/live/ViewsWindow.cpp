#include "ViewsWindow.h"

#include "app/widgets/ZVScrollView.h"
#include "support/Sounds.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// These tests try the OpenGL path as well, which the private display draws in software.
[[maybe_unused]] const bool softwareOpenGL = qputenv("KORVANE_SOFTWARE_OPENGL", "1");

} // namespace

ViewsWindow::ViewsWindow(Tracks tracks)
    : tracks_(std::move(tracks))
    , current_(tracks_.empty() ? nullptr : tracks_.front())
    , overview_(new ZVWholeSoundView)
    , ruler_(new ZVScaleView)
    , scroll_(new ZVScrollView)
    , scroller_(new QScrollBar(Qt::Horizontal))
    , content_(new QWidget)
{
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    overview_->setFixedHeight(44);
    column->addWidget(overview_);
    column->addWidget(ruler_);
    auto* list = new ZVTrackListView;
    scroll_->setWidget(list);
    column->addWidget(scroll_, 1);
    column->addWidget(scroller_);
    setCentralWidget(content_);

    Frame length = 0;
    for (std::size_t index = 0; index < tracks_.size(); ++index) {
        auto* row = new ZVTrackView(tracks_[index], *this);
        row->setMinimumHeight(index == 0 ? 180 : 150);
        list->insertTrackView(int(index), row);
        rows_.push_back(row);
        zoom_.addView(row);
        overview_->addTrack(tracks_[index]);
        row->setCurrent(tracks_[index] == current_);
        length = std::max(length, tracks_[index]->endPos());
        connect(&transport_, &ZVPlaybackController::playerPosChanged, row, &ZVTrackView::setPlayHead);
    }
    zoom_.addView(ruler_);
    zoom_.setContentWidget(scroll_->viewport());
    zoom_.setScroller(scroller_);
    zoom_.setLength(double(length));
    overview_->setController(&zoom_);
    overview_->setMarkers(markers_.get());
    ruler_->setCurrentTrack(current_);
    if (current_) {
        ruler_->setRate(current_->sound().quality().rate);
        const auto showSelection = [this] {
            const auto selection = current_->sound().selection();
            ruler_->setSelection(selection.start(), selection.end());
        };
        connect(&current_->sound(), &ZVSound::selectionChanged, ruler_, showSelection);
        showSelection();
    }
    connect(&transport_, &ZVPlaybackController::playerPosChanged, ruler_, &ZVScaleView::setPlayHead);
    connect(&transport_, &ZVPlaybackController::playerPosChanged, overview_, &ZVWholeSoundView::setPlayHead);
    connect(scroll_, &ZVScrollView::scrollWheel, &zoom_, &ZVScrollableController::scrollWheel);
    connect(scroll_, &ZVScrollView::magnifyWithWheel, &zoom_,
            qOverload<const QWheelEvent&>(&ZVScrollableController::magnifyWithWheel));
    connect(scroll_, &ZVScrollView::magnifyWithPinch, &zoom_, &ZVScrollableController::magnifyWithPinch);
}

QAbstractScrollArea& ViewsWindow::scrollView()
{
    return *scroll_;
}

void ViewsWindow::setCurrentTrack(const TrackPtr& track)
{
    current_ = track;
    for (std::size_t index = 0; index < rows_.size(); ++index)
        rows_[index]->setCurrent(tracks_[index] == track);
    ruler_->setCurrentTrack(track);
}

void useDarkAppearance(bool dark)
{
    QPalette palette;
    const struct {
        QPalette::ColorRole role;
        QRgb light, dark;
    } shades[] = {
        {QPalette::Window, 0xF1F3F6, 0x282C35}, {QPalette::WindowText, 0x1F2937, 0xE5E7EB},
        {QPalette::Base, 0xFFFFFF, 0x1B1E24},   {QPalette::Text, 0x1F2937, 0xE5E7EB},
        {QPalette::Button, 0xF4F5F8, 0x343A46}, {QPalette::ButtonText, 0x1F2937, 0xE5E7EB},
        {QPalette::Mid, 0xC5CBD5, 0x454C5A},    {QPalette::PlaceholderText, 0x667085, 0x9AA3B2},
        {QPalette::Light, 0xFFFFFF, 0x4A5261},  {QPalette::Dark, 0x9AA3B2, 0x14161B},
    };
    for (const auto& shade : shades)
        palette.setColor(shade.role, QColor::fromRgb(dark ? shade.dark : shade.light));
    QApplication::setPalette(palette);
}

Planes speech(const QString& text, int channels)
{
    const QTemporaryDir folder;
    const QString wave = folder.filePath("speech.wav");
    const QString raw = folder.filePath("speech.f32");
    QProcess::execute("/usr/bin/espeak-ng", {"-w", wave, text});
    QProcess::execute("/usr/bin/sox",
                      {wave, "-r", "44100", "-e", "floating-point", "-b", "32", "-c", "1", raw});
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    Samples samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    Planes planes(std::size_t(channels), samples);
    // A second channel that differs, so that the lanes can be told apart.
    for (std::size_t channel = 1; channel < planes.size(); ++channel)
        for (float& sample : planes[channel])
            sample *= 0.6f;
    return planes;
}
