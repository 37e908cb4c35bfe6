#pragma once

#include "app/views/ZVScrollableView.h"
#include "framework/model/ZVTrack.h"
#include "framework/ui/TimeFormat.h"

#include <QImage>
#include <QTimer>

#include <functional>
#include <vector>

struct RulerLabel {
    /// Where the text begins, in points from the ruler's left edge.
    double x = 0;
    QString text;
};

struct RulerLayout {
    TickSpacing spacing;
    double firstTick = 0;
    std::vector<RulerLabel> labels;
};

/// Where the ruler puts its ticks and times, `offset` and `zoom` being the first frame shown and the
/// frames per point. Labelled ticks stand 200 points apart, or further where the times are wider, so that
/// no text runs into the next; a first time that would begin left of the view is moved in beside the
/// edge when it leaves room for the next.
RulerLayout layOutRuler(double offset, double zoom, double widthPoints, double rate, double beats,
                        const std::function<double(const QString&)>& textWidth);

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
    /// Places the selection on the document's time line: the current track's offset.
    void setSelectionOffset(Frame frames);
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
