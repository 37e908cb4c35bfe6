#pragma once

#include "platform/devices/AudioBlock.h"

#include <QString>

#include <optional>
#include <vector>

struct TickSpacing {
    /// From one labelled tick to the next.
    double frames = 0;
    /// How many steps that interval is divided into; at least 1.
    int subSampling = 1;
};

/// A template for lengths, such as "|60:2|'|1:2|''|1/1000:3|": literal text around at most five fields,
/// each written |numerator/denominator:digits|. A field counts steps of numerator/denominator units;
/// how many frames a unit has is the caller's business.
class TimeFormat {
public:
    /// Nothing if the template is malformed, or its fields are not each about twice the next smaller.
    static std::optional<TimeFormat> parse(const QString& pattern);

    QString format(Frame length, long double unitFrames) const;
    /// Reads as far as the text follows the template; the fields after that count as 0.
    Frame scan(QStringView text, long double unitFrames) const;
    /// Round values, about `minimumFrames` apart.
    TickSpacing tickSpacing(double minimumFrames, double unitFrames) const;

private:
    struct Field {
        QString textBefore;
        long double size = 1;
        int digits = 1;
    };

    static std::optional<Field> parseField(const QString& textBefore, const QString& description);

    std::vector<Field> fields_;
    QString textAfter_;
    /// The fields' sizes, largest first.
    std::vector<long double> factors_;
};
