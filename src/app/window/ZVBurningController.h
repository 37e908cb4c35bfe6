#pragma once

#include <QObject>
#include <QVariantMap>

#include <vector>

class QWidget;
class ZVSoundDocument;
struct CDTrack;

/// Burns a document of one track to an audio CD: the disc's texts and pauses, the drive, a check of the
/// disc's room, then the burn as a task of the document. Belongs to the document's window. Main thread.
class ZVBurningController final : public QObject {
public:
    ZVBurningController(ZVSoundDocument& document, QWidget* window);

    void burnDocument();

private:
    void burn(const std::vector<CDTrack>& tracks, const QVariantMap& settings, qint64 blocks,
              const QString& device);

    ZVSoundDocument& document_;
    QWidget* window_;
};
