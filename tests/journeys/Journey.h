#pragma once

// What the journeys share: the program, started as a person would start it, and the keys, the mouse and
// the screen of the private desktop.

#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

inline QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    process.waitForFinished(30'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

inline QString windowNamed(const QString& name)
{
    return xdotool({"search", "--name", name}).section('\n', 0, 0);
}

/// A fingerprint of what the screen shows.
inline QByteArray screen()
{
    QProcess process;
    process.start("import", {"-window", "root", "rgb:-"});
    process.waitForFinished(30'000);
    return QCryptographicHash::hash(process.readAllStandardOutput(), QCryptographicHash::Md5);
}

/// Waits for the screen to change from `before`, and then to hold still: the program has done the step.
[[nodiscard]] inline bool screenChangesFrom(const QByteArray& before)
{
    QByteArray last = before;
    return eventually([&] {
        const QByteArray now = screen();
        const bool settled = now == last && now != before;
        last = now;
        return settled;
    });
}

/// What the screen shows once it holds still, so that the next step's change is that step's own.
inline QByteArray stillScreen()
{
    QByteArray last = screen();
    EXPECT_TRUE(eventually([&] { return std::exchange(last, screen()) == last; }));
    return last;
}

/// The program, with the files to open.
class Program {
public:
    explicit Program(const QString& file)
        : Program(QStringList{file})
    {
    }
    explicit Program(const QStringList& files)
    {
        const QString executable =
            QDir(QCoreApplication::applicationDirPath()).filePath("../KorvaneVell.app/KorvaneVell");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Under the sanitizers the graphics driver, unloaded before the leak check, would be reported for
        // what it keeps until exit; the unit tests check for leaks, the journey for behaviour.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":detect_leaks=0");
        process_.setProcessEnvironment(environment);
        // Launched before, so that the first launch's manual does not come up over the window driven.
        defaults().setValue("ZVLastOpened", 1);
        defaults().synchronize();
        process_.start(executable, files);
    }
    ~Program()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QProcess& process() { return process_; }

private:
    QProcess process_;
};

/// Once the window manager has taken the window on and given it the focus; keys sent before are lost.
[[nodiscard]] inline bool activated(const QString& window)
{
    return eventually([&] {
        xdotool({"windowactivate", window});
        return xdotool({"getactivewindow"}) == window;
    });
}

/// Typed into the window as the keyboard would, once it has the focus.
inline void key(const QString& window, const QString& keys)
{
    xdotool({"windowactivate", "--sync", window, "key", "--clearmodifiers", keys});
}

/// One of the window's sizes as the window manager gives it: "WIDTH" or "HEIGHT".
inline int windowSize(const QString& window, const QString& which)
{
    return xdotool({"getwindowgeometry", "--shell", window})
        .section(which + "=", 1)
        .section('\n', 0, 0)
        .toInt();
}

/// Ctrl+Shift+S, and the path typed into the panel's name field, which has the focus with its text selected:
/// typing replaces it, and the extension picks the format.
inline void saveAs(const QString& window, const QString& path)
{
    key(window, "ctrl+shift+s");
    QString dialog;
    ASSERT_TRUE(eventually([&] { return !(dialog = windowNamed("Save As")).isEmpty(); }));
    ASSERT_TRUE(activated(dialog));
    xdotool({"windowactivate", "--sync", dialog, "type", path});
    key(dialog, "Return");
}

/// The window of that name once it shows, with the focus.
inline QString openedWindow(const QString& name)
{
    QString window;
    EXPECT_TRUE(eventually([&] { return !(window = windowNamed(name)).isEmpty(); })) << name.toStdString();
    EXPECT_TRUE(activated(window));
    return window;
}

/// Chooses an item of a menu of the menu bar, or of one of its submenus, each found by the beginning of its
/// title.
inline void chooseFromMenu(const QString& window, const QString& menuKey, const QString& submenu,
                           const QString& item)
{
    key(window, menuKey);
    if (!submenu.isEmpty()) {
        xdotool({"type", "--delay", "50", submenu});
        xdotool({"key", "Right"});
    }
    xdotool({"type", "--delay", "50", item});
    xdotool({"key", "Return"});
}

/// The root mean square of a run of seconds at 44.1 kHz.
inline double loudness(const std::vector<float>& samples, double fromSeconds, double toSeconds)
{
    double sum = 0;
    const auto from = std::size_t(fromSeconds * 44100);
    const auto to = std::min(samples.size(), std::size_t(toSeconds * 44100));
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(std::max<std::size_t>(1, to - from)));
}
