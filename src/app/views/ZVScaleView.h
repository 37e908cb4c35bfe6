#pragma once

#include "app/views/ZVScrollableView.h"
#include "framework/model/ZVTrack.h"

#include <QImage>
#include <QTimer>

/// The time ruler above the tracks: labels and ticks in the person's unit of time, the play position,
/// and the selection's ends as small glyphs that can be dragged. Pressing elsewhere moves the play
/// position there and holds it while the button is down. Main thread.
class ZVScaleView final : public ZVShadedScrollableView {
    Q_OBJECT

public:
    explicit ZVScaleView(QWidget* parent = nullptr);

    /// A document frame; -1 for none.
    void setPlayHead(Frame frame);
    Frame playHead() const { return playHead_; }
    /// In the current track's frames.
    void setSelection(Frame start, Frame end);
    Frame selectionStart() const { return selStart_; }
    Frame selectionEnd() const { return selEnd_; }
    /// Places the selection on the document's time line: the current track's offset.
    void setSelectionOffset(Frame frames);
    void setDisplaySelection(bool display);
    /// Whose tempo the labels use and whose drag shifts the ruler.
    void setCurrentTrack(const TrackPtr& track);

    double posToScreen(double frame) const override;

signals:
    /// The person moved the play position; repeated every 0.1 s while the button is held.
    void playHeadEdited(Frame frame);
    void selectionStartEdited(Frame frame);
    void selectionEndEdited(Frame frame);

private:
    enum class Glyph { Insertion, Play, Start, End };

    void buildImages();
    void drawGlyph(QPainter& painter, Glyph glyph, double x) const;
    Frame frameAt(double x) const;
    Frame extraOffset() const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

    QImage images_[4];
    Frame playHead_ = -1;
    Frame selStart_ = 0;
    Frame selEnd_ = 0;
    Frame currentScrub_ = -1;
    Frame selectionOffset_ = 0;
    QTimer timer_;
    int moveItem_ = 0;
    bool displaySelection_ = true;
    std::weak_ptr<ZVTrack> currentTrack_;
    QMetaObject::Connection trackOffset_;
};
