#pragma once

#include "framework/model/ZVTrack.h"

#include <QWidget>

#include <functional>
#include <vector>

/// The bars of a scrubber strip over a document of `length` frames: the tracks' peaks summed at their
/// places, and scaled so that loud documents fill the strip and quiet ones are raised less.
std::vector<float> scrubberBars(const Tracks& tracks, Frame length, int count);

/// A narrow strip of the whole document, one bar every 2 points, with a mark at the play position; a
/// press or drag moves to where the pointer is. Main thread.
class ZVScrubberView final : public QWidget {
    Q_OBJECT

public:
    explicit ZVScrubberView(QWidget* parent = nullptr);

    /// Gives the bars' heights, 0 to 1, for so many bars.
    void setSource(std::function<std::vector<float>(int count)> source);
    int barCount() const;
    /// Takes the bars anew when the strip is next painted.
    void reloadData();
    /// The heights drawn at the moment.
    const std::vector<float>& bars() const { return bars_; }
    /// 0 to 1; below 0 for no mark.
    void setPosition(float position);
    float position() const { return position_; }

    QSize sizeHint() const override { return {300, 30}; }

signals:
    /// 0 to 1 along the strip.
    void movedToPosition(float position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void touch(double x);

    std::function<std::vector<float>(int)> source_;
    std::vector<float> bars_;
    bool stale_ = false;
    float position_ = -1;
};
