// The scrubber in the transport bar: the whole document in a strip, which the mouse moves along.

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVPlaybackController.h"
#include "app/views/ZVScrubberView.h"
#include "app/window/ZVSoundWindowController.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QToolBar>

namespace {

/// Jumps come at most this often, so that playback can be heard between them.
constexpr int jumpMilliseconds = 200;

} // namespace

QWidget* ZVSoundWindowController::makeScrubber()
{
    auto* scrubber = new ZVScrubberView(transportBar_);
    scrubber->setMinimumWidth(240);
    scrubber->setSource(
        [this](int count) { return scrubberBars(document_.tracks(), document_.length(), count); });

    // Follows every track, also those that come later.
    auto watched = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto reload = [scrubber] { scrubber->reloadData(); };
    const auto watchTracks = [this, scrubber, watched, reload] {
        for (const auto& connection : *watched)
            disconnect(connection);
        watched->clear();
        for (const TrackPtr& track : document_.tracks()) {
            watched->push_back(connect(&track->sound(), &ZVSound::changed, scrubber, reload));
            watched->push_back(connect(track.get(), &ZVTrack::gapsChanged, scrubber, reload));
            watched->push_back(connect(track.get(), &ZVTrack::offsetChanged, scrubber, reload));
        }
        scrubber->reloadData();
    };
    connect(&document_, &ZVSoundDocument::trackAdded, scrubber, watchTracks);
    connect(&document_, &ZVSoundDocument::trackRemoved, scrubber, watchTracks);
    connect(&document_, &ZVSoundDocument::changed, scrubber, reload);
    watchTracks();

    connect(transport_, &ZVPlaybackController::playerPosChanged, scrubber, [this, scrubber](Frame frame) {
        const Frame length = std::max<Frame>(1, document_.length());
        scrubber->setPosition(frame < 1 ? -1.0f : float(double(frame) / double(length)));
    });

    // A jump that comes too soon waits for its turn, without holding up the window.
    auto since = std::make_shared<QElapsedTimer>();
    auto pending = std::make_shared<float>(0);
    auto* wait = new QTimer(scrubber);
    wait->setSingleShot(true);
    const auto jump = [this, since, pending] {
        since->start();
        const Frame frame = Frame(double(document_.length()) * *pending);
        transport_->setPlayerPos(frame);
        scrollTo(double(frame) - 0.5 * display());
    };
    connect(wait, &QTimer::timeout, scrubber, jump);
    connect(scrubber, &ZVScrubberView::movedToPosition, scrubber,
            [since, pending, wait, jump](float position) {
                *pending = position;
                if (!since->isValid() || since->elapsed() >= jumpMilliseconds)
                    jump();
                else if (!wait->isActive())
                    wait->start(int(jumpMilliseconds - since->elapsed()));
            });
    return scrubber;
}
