// The window's keys: the transport, the zoom, scrolling, and the letters that no view took.

#include "app/document/ZVSoundDocument.h"
#include "app/views/ZVPlaybackController.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/UserDefaults.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr auto spaceBarRewindsKey = "ZVSpaceBarRewinds";

} // namespace

void ZVSoundWindowController::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // Alt+1 to Alt+4 keep the zoom; the digit alone brings it back.
    if (key >= Qt::Key_1 && key <= Qt::Key_4) {
        const QString stored = QString("ZVZoomLevel%1").arg(QChar(key));
        if (modifiers == Qt::AltModifier)
            return defaults().setValue(stored, float(zoom_));
        if (modifiers == Qt::NoModifier && defaults().floatForKey(stored) > 0.01)
            return setZoomLevel(defaults().floatForKey(stored));
    }
    const bool playing = document_.isPlaying();
    switch (key) {
    case Qt::Key_Space:
        if (modifiers == Qt::ShiftModifier) {
            playing ? document_.togglePause() : document_.playFromCurrent();
        } else {
            document_.togglePause();
            if (playing && defaults().boolForKey(spaceBarRewindsKey))
                fastRewind();
        }
        return;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (modifiers & Qt::AltModifier)
            return setMagnification(magnification_ + 0.5f);
        return zoomIn();
    case Qt::Key_Minus:
        if (modifiers & Qt::AltModifier)
            return setMagnification(magnification_ - 0.5f);
        return zoomOut();
    case Qt::Key_Up:
        if (playing && transport_->playerSpeed() < 1)
            return transport_->setPlayerSpeed(transport_->playerSpeed() + 0.25f);
        break;
    case Qt::Key_Down:
        if (playing && transport_->playerSpeed() > -1)
            return transport_->setPlayerSpeed(transport_->playerSpeed() - 0.25f);
        break;
    case Qt::Key_Home: return scrollTo(0);
    case Qt::Key_End:
        if (double(length_) > display())
            scrollTo(double(length_) - display());
        return;
    case Qt::Key_PageUp: return scrollBy(0.8 * display() / zoom_);
    case Qt::Key_PageDown: return scrollBy(-0.8 * display() / zoom_);
    default: break;
    }
    // Letters that no view took: hearing the edit, and repairing a selection that is not empty.
    static const struct {
        char letter;
        const Command& command;
        bool needsSelection;
    } letters[] = {
        {'k', command::previewSelectionEnd, false},  {'e', command::previewWithoutSelection, false},
        {'w', command::previewWithSelection, false}, {'r', command::repairSelection, true},
        {'t', command::repairFirstChannel, true},    {'b', command::repairSecondChannel, true},
    };
    if (modifiers == Qt::NoModifier && event->text().size() == 1) {
        const TrackPtr track = document_.currentTrack();
        const bool selected = track && !track->sound().selection().isEmpty();
        for (const auto& each : letters) {
            if (event->text().front() == QChar(each.letter) && (selected || !each.needsSelection)) {
                performCommand(each.command, this);
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

bool ZVSoundWindowController::focusNextPrevChild(bool next)
{
    // Tab is a transport key here: back to where playing started, and play or stop.
    if (next && !qobject_cast<QLineEdit*>(focusWidget())) {
        if (document_.isPlaying()) {
            document_.togglePause();
            fastRewind();
        } else {
            fastRewind();
            document_.togglePause();
        }
        return true;
    }
    return QMainWindow::focusNextPrevChild(next);
}
