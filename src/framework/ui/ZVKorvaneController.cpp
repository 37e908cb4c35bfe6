#include "framework/ui/ZVKorvaneController.h"

#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVTrack.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

ZVKorvaneController& ZVKorvaneController::sharedInstance()
{
    static ZVKorvaneController controller;
    return controller;
}

std::shared_ptr<ZVTrack> ZVKorvaneController::frontTrack() const
{
    return host_ ? host_->frontTrack() : nullptr;
}

std::shared_ptr<ZVSound> ZVKorvaneController::frontSound() const
{
    const TrackPtr track = frontTrack();
    return track ? track->sharedSound() : nullptr;
}

ZVPlaying* ZVKorvaneController::frontPlayer() const
{
    return host_ ? host_->frontPlayer() : nullptr;
}

void ZVKorvaneController::createMenuItem(MenuPlace place, const Command& command,
                                         std::function<void()> perform,
                                         std::function<CommandState()> validate)
{
    handleCommand(qApp, command, std::move(perform), std::move(validate));
    if (host_)
        host_->createMenuItem(place, command);
}

QMenu* ZVKorvaneController::createSubmenu(MenuPlace place, const QString& title)
{
    return host_ ? host_->createSubmenu(place, title) : nullptr;
}

bool ZVKorvaneController::isDark()
{
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor ZVKorvaneController::colorForKey(const QString& key)
{
    if (const auto dark = isDark() ? defaults().colorForKey(key + setting::darkSuffix) : std::nullopt)
        return *dark;
    return defaults().colorForKey(key).value_or(QColor());
}

QString ZVKorvaneController::crashRecoveryDescription(const RecoveredWork& found)
{
    QStringList parts;
    if (!found.sounds.isEmpty()) {
        QStringList sounds;
        for (const QString& path : found.sounds)
            sounds << localized("Recovered sound in folder", QFileInfo(path).fileName(),
                                QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        parts << localized("Recovered sounds", sounds.join('\n'));
    }
    if (found.rawPieces)
        parts << localized(
            "One or several temporary files were recovered and placed into your trash bin. You "
            "may be able to recover some of their content with the 'Import Raw Data' function.");
    if (!found.lost.isEmpty())
        parts << localized("Unkept work", found.lost.join(", "));
    return parts.join("\n\n");
}

void ZVKorvaneController::crashRecoveryMessage(const RecoveredWork& found)
{
    ZVErrorPresenter::showMessage(localized("Crash recovery"), crashRecoveryDescription(found));
}

void ZVKorvaneController::setCurrentStreamer(std::shared_ptr<ZVStreamer> streamer)
{
    currentStreamer_ = std::move(streamer);
    emit currentStreamerChanged();
}

bool hasFrontSamples()
{
    const SoundPtr sound = ZVKorvaneController::sharedInstance().frontSound();
    return sound && sound->length() > 0;
}
