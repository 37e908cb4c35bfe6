#include "app/views/ValueTransformers.h"

#include "framework/ui/ZVSoundUnitManager.h"

#include <QRegularExpression>

ZVSelectionTransformer& ZVSelectionTransformer::sharedInstance()
{
    static ZVSelectionTransformer instance;
    return instance;
}

void ZVSelectionTransformer::setCurrentTrack(const TrackPtr& track)
{
    disconnect(soundChanged_);
    if (track) {
        rate_ = track->sound().quality().rate;
        beats_ = track->beats();
        // A new rate of the same sound changes the texts too.
        soundChanged_ = connect(&track->sound(), &ZVSound::changed, this, [this, sound = &track->sound()] {
            rate_ = sound->quality().rate;
            emit changed();
        });
    }
    emit changed();
}

std::optional<QString> ZVSelectionTransformer::transformedValue(std::optional<Frame> frames) const
{
    if (!frames)
        return std::nullopt;
    return ZVSoundUnitManager::sharedInstance().stringForLength(*frames, rate_, beats_);
}

std::optional<Frame> ZVSelectionTransformer::reverseTransformedValue(const std::optional<QString>& text) const
{
    if (!text)
        return std::nullopt;
    return ZVSoundUnitManager::sharedInstance().lengthForString(*text, rate_, beats_);
}

std::optional<QString> positionText(const std::optional<PositionValue>& position)
{
    if (!position)
        return std::nullopt;
    return ZVSoundUnitManager::sharedInstance().stringForLength(position->pos, position->rate, position->bpm);
}

std::optional<int> parseSampleRate(const QString& text)
{
    QString digits = text.trimmed();
    digits.remove(QRegularExpression("hz", QRegularExpression::CaseInsensitiveOption));
    digits = digits.trimmed();
    static const QRegularExpression whole("^[0-9]+$");
    if (!whole.match(digits).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int rate = digits.toInt(&ok);
    return ok ? std::optional(rate) : std::nullopt;
}
