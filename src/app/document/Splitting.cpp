#include "app/document/Splitting.h"

#include "app/document/ZVSoundDocument.h"
#include "framework/core/MetadataKeys.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVTaskSplitter.h"
#include "framework/formats/ZVSoundFormat.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/DesktopServices.h"
#include "platform/system/UserDefaults.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

/// Bytes of a name before its counter and extension, well within the 255 of a file name.
constexpr qsizetype longestName = 200;

} // namespace

QString segmentFileName(const QString& name)
{
    QString cleaned;
    for (const QChar c : name) {
        if (c == u':' || c == u'/' || c == u'\\' || c.category() == QChar::Other_Control
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            cleaned += u'-';
        else
            cleaned += c;
    }
    qsizetype dots = 0;
    while (dots < cleaned.size() && cleaned[dots] == u'.')
        ++dots;
    cleaned.remove(0, dots);
    while (cleaned.toUtf8().size() > longestName) {
        cleaned.chop(cleaned.size() > 1 && cleaned.back().isLowSurrogate() ? 2 : 1);
    }
    if (cleaned.trimmed().isEmpty())
        cleaned = localized("Untitled");
    return cleaned;
}

void addName(const QString& name, QStringList& taken, const QString& folder, const QString& extension)
{
    const QString base = QDir(folder).filePath(segmentFileName(name));
    const QString suffix = extension.isEmpty() ? QString() : u'.' + extension;
    QString candidate = base + suffix;
    for (int counter = 1; taken.contains(candidate); ++counter)
        candidate = QStringLiteral("%1-%2%3").arg(base).arg(counter).arg(suffix);
    taken.append(candidate);
}

SplitPlan planSplit(const Markers& markers, Frame length, const QString& folder, const QString& extension)
{
    Markers sorted = markers;
    std::ranges::stable_sort(sorted, {}, &ZVMarker::position);
    SplitPlan plan;
    Frame start = 0;
    QString name;
    for (std::size_t n = 0; n < sorted.size(); ++n) {
        const ZVMarker& marker = sorted[n];
        if (n > 0 && start < marker.position) {
            addName(name, plan.paths, folder, extension);
            plan.segments.emplace_back(start, std::min(marker.position, length));
        }
        name = marker.name;
        start = std::max<Frame>(marker.position, 0);
    }
    if (!sorted.empty() && start < length) {
        addName(name, plan.paths, folder, extension);
        plan.segments.emplace_back(start, length);
    }
    return plan;
}

Metadata segmentMetadata(Metadata metadata, const SplitPlan& plan, int index, bool nameTracks,
                         const Markers& markers)
{
    const ZVSoundSelection& piece = plan.segments[std::size_t(index)];
    if (nameTracks && plan.segments.size() > 1) {
        metadata[meta::track] = QStringLiteral("%1/%2").arg(index + 1).arg(plan.segments.size());
        metadata[meta::title] = QFileInfo(plan.paths[index]).completeBaseName();
    }
    setMarkers(metadata, markersWithin(markers, piece));
    return metadata;
}

Markers markersWithin(const Markers& markers, const ZVSoundSelection& range)
{
    Markers inside;
    for (ZVMarker marker : markers)
        if (marker.position >= range.start() && marker.position < range.end()) {
            marker.shiftBy(-range.start());
            inside.push_back(marker);
        }
    return inside;
}

void splitToFolder(ZVSoundDocument& document, const QString& folder, const ZVSoundFormat& format,
                   const Metadata& metadata)
{
    const QFileInfo target(folder);
    if (target.exists() || target.isSymLink()) {
        if (!ZVErrorPresenter::doContinue(localized("Replace '%@'?", target.fileName()),
                                          localized("It will be moved to the Trash.")))
            return;
        if (!moveToTrash(folder)) {
            ZVErrorPresenter::showMessage(
                localized("'%@' could not be moved to the Trash.", target.fileName()), {}, document.window());
            return;
        }
    }
    if (!QDir().mkpath(folder)) {
        ZVErrorPresenter::showMessage(
            localized("The directory %@ could not be created!", folder),
            localized("Make sure that you have sufficient privileges to write to this location."),
            document.window());
        return;
    }
    const Markers markers = document.markers().markers();
    const SplitPlan plan = planSplit(markers, document.length(), folder, format.defaultExtension());
    const bool nameTracks = defaults().boolForKey(setting::nameTracks);
    const QString name = localized(plan.segments.size() == 1 ? "Save sound segment" : "Save sound segments");
    document.runFileTask(
        name, folder, [&document, plan, markers, metadata, nameTracks, &format](ZVProcessing& task) {
            // Each piece fills an equal share of the progress.
            ZVTaskSplitter pieces(task, std::max<int>(int(plan.segments.size()), 1));
            for (std::size_t n = 0; n < plan.segments.size(); ++n) {
                pieces.setTaskName(localized("Write file '%@'", QFileInfo(plan.paths[n]).fileName()));
                document.saveSegment(plan.segments[n].start(), plan.segments[n].end(), plan.paths[n],
                                     segmentMetadata(metadata, plan, int(n), nameTracks, markers), format,
                                     pieces);
                pieces.startNextTask();
            }
        });
}
