#pragma once

#include "framework/core/CTempFile.h"
#include "framework/ui/Commands.h"

#include <QColor>
#include <QObject>

#include <memory>

class ZVPlaying;
class ZVSound;
class ZVStreamer;
class ZVTrack;

constexpr std::uint32_t menuCode(const char (&code)[5])
{
    return std::uint32_t(code[0] << 24 | code[1] << 16 | code[2] << 8 | code[3]);
}

/// Where in the menus a plug's item goes.
enum class MenuPlace : std::uint32_t {
    Effects = menuCode("newe"),
    Generators = menuCode("newg"),
    Repair = menuCode("repa"),
    Application = menuCode("newp"),
    Tools = menuCode("tool"),
    Analyze = menuCode("newr"),
    Selection = menuCode("news"),
};

/// What the framework and the plug-ins need of the application, which they cannot link against.
class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;

    /// Of the front document; null if that is no sound document.
    virtual std::shared_ptr<ZVTrack> frontTrack() const = 0;
    virtual ZVPlaying* frontPlayer() const = 0;

    /// Adds an item to the menus of every window, present and future.
    virtual void createMenuItem(MenuPlace place, const Command& command) = 0;
    /// The same for a submenu, which the host owns and the caller fills. The title is localized.
    virtual QMenu* createSubmenu(MenuPlace place, const QString& title) = 0;
};

/// The framework's view of the running application. Main thread, unless a method says otherwise.
/// Without a host there is no front document and there are no menus.
class ZVKorvaneController final : public QObject {
    Q_OBJECT

public:
    /// Any thread.
    static ZVKorvaneController& sharedInstance();

    /// The host is not owned; it takes itself away again with null.
    void setHost(ApplicationHost* host) { host_ = host; }

    std::shared_ptr<ZVTrack> frontTrack() const;
    std::shared_ptr<ZVSound> frontSound() const;
    ZVPlaying* frontPlayer() const;

    /// Adds a menu item and makes the application handle its command, as `handleCommand` does.
    void createMenuItem(MenuPlace place, const Command& command, std::function<void()> perform,
                        std::function<CommandState()> validate = {});
    QMenu* createSubmenu(MenuPlace place, const QString& title);

    /// Read from the palette, so a widget learns of a change through `QEvent::PaletteChange`.
    static bool isDark();
    /// The colour in the settings, where the key with `setting::darkSuffix` appended comes first in the dark.
    static QColor colorForKey(const QString& key);

    /// Tells what the start found of an earlier run's unsaved work: each sound kept and where it is, the
    /// hint to Import Raw Data for raw pieces, and what could be kept nowhere.
    static void crashRecoveryMessage(const RecoveredWork& found);
    static QString crashRecoveryDescription(const RecoveredWork& found);

    const std::shared_ptr<ZVStreamer>& currentStreamer() const { return currentStreamer_; }
    void setCurrentStreamer(std::shared_ptr<ZVStreamer> streamer);

signals:
    void currentStreamerChanged();

private:
    ZVKorvaneController() = default;

    ApplicationHost* host_ = nullptr;
    std::shared_ptr<ZVStreamer> currentStreamer_;
};

/// Whether there is a front sound and it is not empty: what most effects ask before they are enabled.
bool hasFrontSamples();
