#pragma once

#include <QTimer>
#include <QWidget>

/// The recent peak of a level from 0 to 25. It holds until a level rises above an envelope that falls
/// from the peak through the full scale in 3.5 seconds, or until that envelope has reached zero.
class PeakHold {
public:
    static constexpr float fullScale = 25;

    void updateValue(float level, double nowSeconds);

    float peakValue() const { return peakValue_; }
    /// The time at which the peak is dropped, unless another comes.
    double endSeconds() const;
    /// Such as "-12dB".
    QString label() const;

private:
    float peakValue_ = 0;
    double lastSeconds_ = 0;
};

/// A horizontal level meter that holds and labels its peak.
class ZVSoundLevelIndicator final : public QWidget {
public:
    explicit ZVSoundLevelIndicator(QWidget* parent = nullptr);

    /// 25 times the square root of the peak amplitude; more than 25 counts as 25.
    void setValue(float level);
    float value() const { return realValue_; }
    void resetPeak();

    QSize sizeHint() const override { return {160, 14}; }

private:
    void paintEvent(QPaintEvent* event) override;
    void drawGradient(QPainter& painter) const;
    void drawPeak(QPainter& painter) const;
    void drawRelief(QPainter& painter) const;

    float realValue_ = 0;
    PeakHold peak_;
    QTimer peakEnd_;
};
