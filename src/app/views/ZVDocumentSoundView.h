#pragma once

#include "app/views/ZVSoundView.h"
#include "framework/model/ZVTrack.h"

class TrackViewHost;

/// The waveform of one track of a document: it follows the track's place in the document, its gaps
/// and envelopes, and whether it is the current track. The editing gestures build on it.
class ZVDocumentSoundView : public ZVSoundView {
    Q_OBJECT

public:
    explicit ZVDocumentSoundView(TrackViewHost& host, QWidget* parent = nullptr);

    TrackPtr track() const { return track_.lock(); }
    void setTrack(const TrackPtr& track);
    TrackViewHost& host() const { return host_; }

    /// A document frame; the track's offset is taken off.
    void setDocumentPlayHead(Frame frame);
    /// Follows the host's current track.
    void checkSelected();

    /// None: nothing is being dropped.
    static constexpr Frame noDropLocation = 0x00FFFFFFFFFFFFFF;
    Frame dropLocation() const { return dropLocation_; }
    void setDropLocation(Frame frame);

    /// Whether the ground is dark, for drawings that must stand out from it.
    bool soundIsDark() const;

protected:
    void drawDecorations(QPainter& painter) override;

private:
    TrackViewHost& host_;
    std::weak_ptr<ZVTrack> track_;
    std::vector<QMetaObject::Connection> trackConnections_;
    Frame dropLocation_ = noDropLocation;
};
