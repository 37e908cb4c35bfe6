#include "app/document/Burning.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/core/ZVProcessing.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "platform/system/ChildProcess.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>

namespace {

/// A string of the table of contents: Latin-1, with quotes, backslashes and anything unprintable as
/// octal escapes, so that no name can end the string or add a statement.
QByteArray tocString(const QString& text)
{
    QByteArray quoted = "\"";
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code >= 0x20 && code < 0x7F && code != '"' && code != '\\')
            quoted += char(code);
        else if ((code >= 0xA0 && code <= 0xFF) || code == '"' || code == '\\')
            quoted += QByteArray("\\") + QByteArray::number(code, 8).rightJustified(3, '0');
        else
            quoted += '?';
    }
    return quoted + '"';
}

/// The disc's block also says which language the texts are in.
QByteArray textBlock(const CDText& text, const QString& composer, bool disc)
{
    QByteArray block = "CD_TEXT {\n";
    if (disc)
        block += "  LANGUAGE_MAP { 0 : EN }\n";
    block += "  LANGUAGE 0 {\n    TITLE " + tocString(text.title) + "\n    PERFORMER "
             + tocString(text.performer) + "\n";
    if (!composer.isEmpty())
        block += "    COMPOSER " + tocString(composer) + "\n";
    return block + "  }\n}\n";
}

qint64 gapBlocks(const QVariantMap& settings)
{
    return qint64(std::llround(settings.value(burnKey::gaps, 2).toDouble() * 75));
}

} // namespace

std::vector<CDTrack> prepareTracks(Markers markers, Frame length, double rate, const QVariantMap& settings)
{
    Q_UNUSED(rate);
    const bool aligned = settings.value(burnKey::gaps, 2).toInt() == 0;
    // Markers at or past the end start nothing; they must not swallow the last track.
    std::erase_if(markers,
                  [&](const ZVMarker& marker) { return marker.position < 0 || marker.position >= length; });
    for (ZVMarker& marker : markers)
        if (aligned)
            marker.position -= marker.position % framesPerBlock;
    std::ranges::stable_sort(markers, {}, &ZVMarker::position);

    const QString title = settings.value(burnKey::title).toString();
    std::vector<CDTrack> tracks;
    std::optional<ZVMarker> current;
    for (const ZVMarker& marker : markers) {
        if (current && current->position < marker.position && !current->name.isEmpty())
            tracks.push_back({current->name, current->position, marker.position});
        current = marker;
    }
    if (current && current->position < length)
        tracks.push_back({current->name.isEmpty() ? title : current->name, current->position, length});
    if (tracks.empty() && length > 0)
        tracks.push_back({title, 0, length});
    if (tracks.size() > std::size_t(maximumCDTracks))
        throw ZVError(
            localized("A CD holds at most 99 tracks, and the markers make %d.", qlonglong(tracks.size())));
    return tracks;
}

qint64 cdBlocks(Frame frames, double rate)
{
    return qint64(std::ceil(double(frames) * (cdRate / rate) / framesPerBlock - 1e-9));
}

qint64 discBlocks(const std::vector<CDTrack>& tracks, double rate, const QVariantMap& settings)
{
    if (tracks.empty())
        return 0;
    // The first track's pause is the two seconds that every disc begins with, outside its capacity.
    qint64 blocks = qint64(tracks.size() - 1) * gapBlocks(settings);
    for (const CDTrack& track : tracks)
        blocks += cdBlocks(track.end - track.start, rate);
    return blocks;
}

namespace {

/// Where `separator` stands in `name` with a space before or after it, else alone: its place and width.
std::pair<qsizetype, qsizetype> separatorIn(const QString& name, const QString& spaced, QChar separator)
{
    if (const qsizetype at = name.indexOf(spaced); at >= 0)
        return {at, spaced.size()};
    return {name.indexOf(separator), 1};
}

} // namespace

CDText cdTextFor(const QString& name, int mode)
{
    if (mode == 1) {
        const auto [at, width] = separatorIn(name, ": ", ':');
        if (at > 0)
            return {name.left(at), name.mid(at + width)};
    } else if (mode == 2 && name.endsWith(')')) {
        const auto [at, width] = separatorIn(name, " (", '(');
        if (at > 0)
            return {name.mid(at + width, name.size() - at - width - 1), name.left(at)};
    }
    return {{}, name};
}

QByteArray tableOfContents(const std::vector<CDTrack>& tracks, const QStringList& files,
                           const QVariantMap& settings)
{
    const bool withText = settings.value(burnKey::hasCDText).toBool();
    const int mode = settings.value(burnKey::marker).toInt();
    QByteArray toc = "CD_DA\n\n";
    const QString mcn = settings.value(burnKey::mcn).toString();
    if (mcn.size() == 13 && QRegularExpression("^[0-9]{13}$").match(mcn).hasMatch())
        toc += "CATALOG \"" + mcn.toLatin1() + "\"\n\n";
    if (withText)
        toc += textBlock(
                   {settings.value(burnKey::performer).toString(), settings.value(burnKey::title).toString()},
                   settings.value(burnKey::composer).toString(), true)
               + "\n";
    const qint64 gap = gapBlocks(settings);
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        toc += "TRACK AUDIO\n";
        if (withText)
            toc += textBlock(cdTextFor(tracks[index].name, mode), {}, false);
        if (index > 0 && gap > 0)
            toc += "PREGAP " + msf(gap).toLatin1() + "\n";
        toc += "AUDIOFILE " + tocString(files.value(qsizetype(index))) + " 0\n\n";
    }
    return toc;
}

QString msf(qint64 blocks)
{
    return QString("%1:%2:%3")
        .arg(blocks / 75 / 60, 2, 10, QChar('0'))
        .arg(blocks / 75 % 60, 2, 10, QChar('0'))
        .arg(blocks % 75, 2, 10, QChar('0'));
}

qint64 blocksOfMsf(const QString& text)
{
    const auto match = QRegularExpression(R"((\d+):(\d\d):(\d\d))").match(text);
    if (!match.hasMatch())
        return -1;
    return (match.captured(1).toLongLong() * 60 + match.captured(2).toLongLong()) * 75
           + match.captured(3).toLongLong();
}

namespace {

QString cdrdaoPath()
{
    QString path = findTool("cdrdao");
    if (path.isEmpty())
        throw ZVError(localized("Burning needs the program cdrdao, which is not installed."));
    return path;
}

/// Runs cdrdao to its end and answers what it said; throws when it failed.
QString runCdrdao(const QStringList& arguments, ZVProcessing& task,
                  const std::function<void(const QString&)>& onProgress = {})
{
    ChildProcess tool(
        {.program = cdrdaoPath(), .arguments = arguments, .pipeOutput = true, .whileWaiting = [&] {
             task.throwIfCancelled();
         }});
    QString said;
    QByteArray output;
    char buffer[4096];
    while (const qint64 count = tool.read(buffer, sizeof buffer)) {
        output.append(buffer, count);
        if (onProgress)
            onProgress(tool.takeErrorText());
    }
    const int status = tool.wait();
    if (onProgress)
        onProgress(tool.takeErrorText());
    said = QString::fromLocal8Bit(output) + tool.errorText();
    if (status != 0)
        throw ZVError(localized("cdrdao stopped: %@", said.trimmed().section('\n', -1)));
    return said;
}

} // namespace

std::vector<CDDrive> parseDrives(const QString& output)
{
    std::vector<CDDrive> drives;
    static const QRegularExpression line(R"(^\s*(/dev/\S+)\s*:\s*(.*\S)\s*$)",
                                         QRegularExpression::MultilineOption);
    for (const auto& match : line.globalMatch(output))
        drives.push_back({match.captured(1), match.captured(2)});
    return drives;
}

qint64 parseCapacity(const QString& diskInfo)
{
    const bool rewritable = QRegularExpression(R"(CD-RW\s*:\s*yes)").match(diskInfo).hasMatch();
    const auto capacity =
        QRegularExpression(
            QString(R"(%1\s*:\s*(\d+:\d\d:\d\d))").arg(rewritable ? "Total Capacity" : "Remaining Capacity"))
            .match(diskInfo);
    return capacity.hasMatch() ? blocksOfMsf(capacity.captured(1)) : -1;
}

std::vector<CDDrive> cdDrives()
{
    ZVProcessing quiet;
    try {
        return parseDrives(runCdrdao({"scanbus"}, quiet));
    } catch (const ZVError&) {
        return {};
    }
}

qint64 cdCapacity(const QString& device)
{
    ZVProcessing quiet;
    const qint64 blocks = parseCapacity(runCdrdao({"disk-info", "--device", device}, quiet));
    if (blocks < 0)
        throw ZVError(localized("There is no writable CD in the drive."));
    return blocks;
}

QString writeDiscLayout(const ZVSoundDocument& document, const std::vector<CDTrack>& tracks,
                        const QVariantMap& settings, const QString& folder, ZVProcessing& task)
{
    const ZVSoundFormat* wave = ZVSoundFormatManager::sharedInstance().formatForExtension("wav");
    const QString ffmpeg = findTool("ffmpeg");
    if (!wave || ffmpeg.isEmpty())
        throw ZVError(localized("Burning needs the program ffmpeg, which is not installed."));
    QStringList files;
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        const CDTrack& track = tracks[index];
        const QString raw = folder + QString("/raw%1.wav").arg(index + 1);
        const QString file = folder + QString("/track%1.wav").arg(index + 1, 2, 10, QChar('0'));
        document.saveSegment(track.start, track.end, raw, {}, *wave, task);
        const qint64 frames = cdBlocks(track.end - track.start, document.rate()) * framesPerBlock;
        // Converted before it is filled up, so that the count is of CD frames.
        const QString fill =
            QString("aresample=44100,aformat=sample_fmts=s16:channel_layouts=stereo,apad=whole_len=%1,"
                    "atrim=end_sample=%1")
                .arg(frames);
        ChildProcess convert({.program = ffmpeg,
                              .arguments = {"-nostdin", "-v", "error", "-y", "-i", raw, "-c:a", "pcm_s16le",
                                            "-af", fill, "-f", "wav", file},
                              .whileWaiting = [&] { task.throwIfCancelled(); }});
        if (convert.wait() != 0)
            throw ZVError(
                localized("The sound could not be made into CD audio: %@", convert.errorText().trimmed()));
        QFile::remove(raw);
        files << file;
        task.progress(double(index + 1) / double(tracks.size()));
    }
    QString toc = folder + "/disc.toc";
    QFile file(toc);
    if (!file.open(QIODevice::WriteOnly) || file.write(tableOfContents(tracks, files, settings)) < 0)
        throw ZVError::errorWithCode(EIO);
    return toc;
}

void burnDisc(const QString& device, const QString& toc, ZVProcessing& task)
{
    static const QRegularExpression wrote(R"(Wrote (\d+) of (\d+) MB)");
    runCdrdao({"write", "--device", device, "-n", "--eject", toc}, task, [&](const QString& said) {
        QRegularExpressionMatch last;
        for (const auto& match : wrote.globalMatch(said))
            last = match;
        if (last.hasMatch() && last.captured(2).toDouble() > 0)
            task.progress(last.captured(1).toDouble() / last.captured(2).toDouble());
    });
}
