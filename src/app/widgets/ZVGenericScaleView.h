#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

/// Where the ticks of a scale fall, in its units: the values, or their logarithms for a logarithmic one.
struct ScaleLayout {
    double step = 0;
    int subdivisions = 1;
    /// From the multiple of the step at or below the lower end, while below the upper one.
    std::vector<double> majors;

    /// None unless the range is there, and above 0 for a logarithmic scale. The length is in points.
    static std::optional<ScaleLayout> of(double minimum, double maximum, bool logarithmic, bool vertical,
                                         double length);
};

/// A ruler of numbers beside a graph: linear or logarithmic, from left to right or from bottom to top,
/// with round steps for the room it has.
class ZVGenericScaleView final : public QWidget {
public:
    /// Vertical if it starts taller than wide.
    explicit ZVGenericScaleView(QWidget* parent = nullptr, QSize size = {});

    void setRange(double minimum, double maximum);
    void setLogarithmic(bool logarithmic);
    /// printf-style, "%1.1e" at first.
    void setFormat(const QString& format);
    /// Gives a label its text in place of the format: the value, and the upper end in scale units.
    void setLabelText(std::function<QString(double value, double maximum)> text);

    QSize sizeHint() const override;

private:
    void paintEvent(QPaintEvent* event) override;

    double minimum_ = 0;
    double maximum_ = 1;
    bool logarithmic_ = false;
    bool vertical_ = false;
    QString format_ = "%1.1e";
    double bottomMargin_ = 0;
    double topMargin_ = 0;
    std::function<QString(double, double)> labelText_;
};
