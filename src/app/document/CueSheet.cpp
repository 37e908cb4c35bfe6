#include "app/document/CueSheet.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormat.h"
#include "framework/ui/ZVErrorPresenter.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* colorNames[] = {"black", "red", "green", "blue", "cyan", "magenta"};
constexpr auto albumTitleKey = "ZVAlbumTitle";
/// Far more than the tracks of any sheet, each with a long name: what lies beyond is no sheet's.
constexpr qint64 largestMarkerFile = 16 * 1024 * 1024;
constexpr qint64 bytesPerRead = 64 * 1024;

/// The text of a marker file, read in pieces up to the first zero byte, which no text holds: a sound
/// chosen by mistake ends in its first piece. Empty if it cannot be read.
QString markerFileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes;
    while (bytes.size() < largestMarkerFile) {
        const QByteArray piece = file.read(std::min(bytesPerRead, largestMarkerFile - bytes.size()));
        if (piece.isEmpty())
            break;
        if (const qsizetype zero = piece.indexOf('\0'); zero >= 0) {
            bytes += piece.left(zero);
            break;
        }
        bytes += piece;
    }
    return QString::fromUtf8(bytes);
}

/// A name on one line of its own: every line break or other control character becomes a space, so that
/// no name can start a line of the sheet.
QString oneLine(QString text)
{
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = u' ';
    return text;
}

QString quoted(const QString& text)
{
    return u'"' + oneLine(text) + u'"';
}

/// The frames before `cd` compact-disc frames. Written times are truncated, so reading truncates too
/// (with room for the rounding of the product), and the offset then restores the exact frame.
Frame framesOfCdFrames(double rate, qint64 cd)
{
    return Frame(std::floor(rate * double(cd) / 75 + 1e-7));
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0'));
}

} // namespace

QString cueFileType(const QString& extension)
{
    if (extension == u"mp3")
        return QStringLiteral("MP3");
    if (extension == u"wav")
        return QStringLiteral("WAVE");
    return QStringLiteral("AIFF");
}

QString cueSheetText(const CueSheetHeader& header, Markers markers, double rate)
{
    std::stable_sort(markers.begin(), markers.end(),
                     [](const ZVMarker& a, const ZVMarker& b) { return a.position < b.position; });
    QString text = QStringLiteral("TITLE %1\nFILE %2 %3\n")
                       .arg(quoted(header.title), quoted(header.file), header.fileType);
    if (!header.performer.isEmpty())
        text += QStringLiteral("PERFORMER %1\n").arg(quoted(header.performer));
    int number = 0;
    for (const ZVMarker& marker : markers) {
        const Frame position = std::max<Frame>(marker.position, 0);
        const qint64 minutes = qint64(double(position) / (rate * 60));
        const Frame inMinute = position - Frame(double(minutes) * 60 * rate);
        const qint64 seconds = qint64(double(inMinute) / rate);
        const Frame inSecond = inMinute - Frame(double(seconds) * rate);
        const qint64 cd = qint64(double(inSecond) * 75 / rate);
        const Frame left = inSecond - framesOfCdFrames(rate, cd);
        // One pass over the pattern, so that a name holding "%2" stays as it is.
        text += QStringLiteral("  TRACK %1 AUDIO\n    TITLE %2\n    INDEX 01 %3:%4:%5\n")
                    .arg(twoDigits(++number), quoted(marker.name), twoDigits(minutes), twoDigits(seconds),
                         twoDigits(cd));
        if (left != 0)
            text += QStringLiteral("    REM OFFSET %1\n")
                        .arg(double(float(float(left) * 1000 / float(rate))), 0, 'f', 6);
        text += QStringLiteral("    REM COLOR %1\n")
                    .arg(QLatin1String(colorNames[ZVMarker::shownColorIndex(marker.colorIndex)]));
    }
    return text;
}

Markers markersOfCueSheet(const QString& text, double rate)
{
    Markers found;
    std::optional<ZVMarker> pending;
    const auto field = [](const QStringList& fields, qsizetype n) {
        return n < fields.size() ? fields[n] : QString();
    };
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QStringList fields = line.trimmed().split(u' ');
        const QString keyword = fields[0].toUpper();
        if (keyword == u"TRACK") {
            if (pending)
                found.push_back(*pending);
            pending = ZVMarker{};
        } else if (!pending) {
            continue;
        } else if (keyword == u"INDEX") {
            const QStringList time = field(fields, 2).split(u':');
            if (field(fields, 1) != u"01" || time.size() != 3)
                continue;
            bool ok[3];
            const qint64 mm = time[0].toLongLong(&ok[0]), ss = time[1].toLongLong(&ok[1]),
                         ff = time[2].toLongLong(&ok[2]);
            // Times come from files: one that no sound could reach leaves the marker where it was.
            const auto plausible = [](qint64 value) { return value >= 0 && value <= 1'000'000'000; };
            if (ok[0] && ok[1] && ok[2] && plausible(mm) && plausible(ss) && plausible(ff))
                pending->position = Frame(std::llround(rate * 60 * double(mm)))
                                    + Frame(std::llround(rate * double(ss))) + framesOfCdFrames(rate, ff);
        } else if (keyword == u"TITLE") {
            QString name = fields.mid(1).join(u' ');
            qsizetype from = 0, to = name.size();
            while (from < to && name[from] == u'"')
                ++from;
            while (to > from && name[to - 1] == u'"')
                --to;
            pending->name = name.mid(from, to - from);
        } else if (keyword == u"REM") {
            const QString kind = field(fields, 1).toUpper();
            if (kind == u"COLOR") {
                const auto* at = std::find(std::begin(colorNames), std::end(colorNames), field(fields, 2));
                pending->colorIndex = int(at - std::begin(colorNames));
            } else if (kind == u"OFFSET") {
                bool ok = false;
                const double milliseconds = field(fields, 2).toDouble(&ok);
                if (ok && std::abs(milliseconds) <= 1e12)
                    pending->position = std::max<Frame>(
                        0, pending->position + Frame(std::floor(rate * 0.001 * milliseconds + 0.5)));
            }
        }
    }
    if (pending)
        found.push_back(*pending);
    return found;
}

void exportMarkersTo(ZVSoundDocument& document, const QString& path)
{
    const Metadata& metadata = document.metadata();
    CueSheetHeader header;
    header.title = metadata.value(albumTitleKey, metadata.value(meta::album)).toString();
    if (header.title.isEmpty())
        header.title = document.displayName();
    header.file = document.displayName();
    header.fileType = cueFileType(document.format() ? document.format()->defaultExtension() : QString());
    header.performer = metadata.value(meta::artist).toString();
    const QByteArray bytes = cueSheetText(header, document.markers().markers(), document.rate()).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        ZVErrorPresenter::showMessage(localized("Exporting the markers failed!"), file.errorString(),
                                      document.window());
}

void importMarkersFrom(ZVSoundDocument& document, const QString& path)
{
    const Markers markers = markersOfCueSheet(markerFileText(path), document.rate());
    if (markers.empty()) {
        ZVErrorPresenter::showMessage(localized("No marker was found!"),
                                      localized("Make sure that the file is a valid CUE file"),
                                      document.window());
        return;
    }
    document.markers().addMarkers(markers);
}
