// Playing a document's tracks through its one player.

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "framework/playback/ZVMixerPlayer.h"
#include "framework/playback/ZVTrackReader.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVKorvaneController.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"

ZVMixerPlayer& ZVSoundDocument::player()
{
    if (!player_) {
        player_ = new ZVMixerPlayer(this);
        player_->setStreamer(streamer_);
        connect(player_, &ZVMixerPlayer::playingChanged, this, [this](bool playing) {
            if (!playing)
                playingTrack_ = nullptr;
            emit playingChanged(playing, true);
        });
        connect(player_, &ZVMixerPlayer::failed, this,
                [this](const QString& reason) { ZVErrorPresenter::showMessage(reason, {}, mainWindow()); });
    }
    return *player_;
}

bool ZVSoundDocument::isPlaying() const
{
    return player_ && player_->isPlaying();
}

Frame ZVSoundDocument::playPosition() const
{
    return player_ ? player_->position() : 0;
}

void ZVSoundDocument::setLoopPlayback(bool loop)
{
    metadata_[meta::loopPlayback] = loop;
    if (player_)
        player_->setDoLoop(loop);
    emit playRangeChanged(startPlayPos_, endPlayPos_, loop);
}

ZVSoundDocument::PlayReaders ZVSoundDocument::preparePlayer(Frame from, Frame to, Frame jump)
{
    ZVMixerPlayer& playing = player();
    playing.stop();
    PlayReaders readers;
    std::vector<SourcePtr> sources;
    for (const TrackPtr& track : tracks_) {
        readers.push_back(ZVTrackReader::readTrack(track, from, to));
        sources.push_back(readers.back());
    }
    playing.setSources(std::move(sources));
    playing.setRange({from, to, loopPlayback()});
    playing.jumpTo(from < jump && jump < to ? jump : from);
    startPlayPos_ = from;
    endPlayPos_ = to;
    emit playRangeChanged(from, to, loopPlayback());
    playingTrack_ = currentTrack_;
    trackReaders_ = readers;
    ZVKorvaneController::sharedInstance().setCurrentStreamer(streamer_);
    return readers;
}

void ZVSoundDocument::startPlayer()
{
    try {
        player_->start();
    } catch (const std::exception& failure) {
        ZVErrorPresenter::presentError(ZVError::from(failure), mainWindow());
    }
}

namespace {

constexpr auto emptySelectionPlayback = "ZVEmptySelectionPlayback";
constexpr auto fullSelectionPlayback = "ZVFullSelectionPlayback";

} // namespace

std::pair<Frame, Frame> ZVSoundDocument::playRange() const
{
    if (isPlaying())
        return playRange(playType_);
    const bool selected = currentTrack_ && !currentTrack_->sound().selection().isEmpty();
    return playRange(selected ? PlayType::Selection : PlayType::EmptySelection);
}

std::pair<Frame, Frame> ZVSoundDocument::playRange(PlayType type) const
{
    const TrackPtr track = playingTrack_ ? playingTrack_ : currentTrack_;
    if (!track || !currentTrack_)
        return {0, length()};
    const ZVSoundSelection selection = track->sound().selection();
    const Frame start = currentTrack_->offset() + selection.start();
    switch (type) {
    case PlayType::EmptySelection:
        return {defaults().intForKey(emptySelectionPlayback) == 1 ? start : 0, length()};
    case PlayType::FromCaret: return {start, length()};
    case PlayType::Selection: break;
    }
    if (defaults().intForKey(fullSelectionPlayback) == 1)
        return {0, length()};
    // A selection that an edit took away leaves playing to go on to the end.
    return {start, selection.length() < 1 ? length() : currentTrack_->offset() + selection.end()};
}

void ZVSoundDocument::adjustPlayerEnd()
{
    followPlayRange(false);
}

void ZVSoundDocument::followPlayRange(bool jump)
{
    if (!isPlaying())
        return;
    const auto [from, to] = playRange(playType_);
    const bool loop = loopPlayback();
    // The readers first, since a jump puts them within their own range.
    for (const auto& reader : trackReaders_) {
        reader->setEnd(to);
        reader->setStart(from);
    }
    const Frame present = player_->position();
    const bool moved = from != startPlayPos_ || to != endPlayPos_;
    startPlayPos_ = from;
    endPlayPos_ = to;
    // A new range goes on from the present position, within it; a loop that it left starts over.
    const PlayRange range{from, to, loop};
    player_->setRange(range);
    if (loop && !range.contains(present))
        player_->jumpTo(from);
    else if (jump && !moved)
        player_->jumpTo(present);
    emit playRangeChanged(from, to, loop);
}

void ZVSoundDocument::playSound()
{
    if (!currentTrack_ || length() == 0)
        return;
    const TrackPtr track = playingTrack_ ? playingTrack_ : currentTrack_;
    playType_ = track->sound().selection().isEmpty() ? PlayType::EmptySelection : PlayType::Selection;
    const Frame remembered = playPosition();
    const auto [from, to] = playRange(playType_);
    preparePlayer(from, to, remembered);
    startPlayer();
}

void ZVSoundDocument::playFromCurrent()
{
    if (!currentTrack_) {
        qCInfo(ZVLogger).noquote() << "No current track?";
        return;
    }
    const ZVSoundSelection selection = currentTrack_->sound().selection();
    const Frame position = currentTrack_->offset() + selection.start();
    playType_ = PlayType::FromCaret;
    for (const auto& reader : preparePlayer(0, length(), position)) {
        if (reader->track() == currentTrack_)
            reader->setMask(selection.mask());
        else
            reader->setMute(true);
    }
    startPlayer();
}

void ZVSoundDocument::stopSound()
{
    if (player_)
        player_->stop();
}

void ZVSoundDocument::togglePause()
{
    isPlaying() ? stopSound() : playSound();
}

void ZVSoundDocument::registerPlaybackCommands()
{
    const auto canPlay = [this] { return length() > 0; };
    handleCommand(
        this, command::togglePause, [this] { togglePause(); },
        [this, canPlay] {
            return CommandState(canPlay())
                .titled(localized(isPlaying() ? "Stop Playback" : "Start Playback"))
                .withIcon(isPlaying() ? "stop" : "play");
        });
    handleCommand(
        this, command::playFromCurrent, [this] { playFromCurrent(); }, canPlay);
    handleCommand(
        this, command::stopSound, [this] { stopSound(); }, [this] { return isPlaying(); });
    handleCommand(
        this, command::loopPlayback, [this] { setLoopPlayback(!loopPlayback()); },
        // The loop is kept in the metadata, which the end of a save puts back as it wrote it.
        [this] { return CommandState(!savingNow_).checkedIf(loopPlayback()); });
}
