// Every item of the menus and the toolbar, tried in turn against the real window in each of five states:
// an empty sound, mono, stereo, three tracks, and a task that holds the document. Its text is no raw key of
// the string table; it is disabled where it cannot act; and chosen, with whatever dialog it opens given
// Escape, it neither crashes nor changes the document by a dialog that was cancelled, and it visibly does
// something: a window, dialog or menu, a changed document, selection, view, clipboard, setting or state of
// the items; what waits for the task does so once the task has ended. A dialog's labels and buttons are given
// the room they ask for. The toolbar holds every item it can.

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/shell/Opening.h"
#include "app/shell/live/LaunchedProgram.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/model/ZVPasteboard.h"
#include "framework/model/ZVTrack.h"
#include "framework/playback/DevicePlayer.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/Bundle.h"
#include "platform/system/UserDefaults.h"

#include "support/Sounds.h"
#include "support/Testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <iostream>
#include <set>
#include <thread>

namespace {

enum class State { Empty, Mono, Stereo, ThreeTracks, TaskRunning };

const char* nameOf(State state)
{
    constexpr const char* names[] = {"empty", "mono", "stereo", "three tracks", "task running"};
    return names[int(state)];
}

/// Items that are not chosen, and why.
const std::map<QString, const char*> notChosen = {
    {command::burnDocument.id, "starts the disc writer"},
    {command::printDocument.id, "opens the printer's panel of the desktop"},
    {command::showHelp.id, "opens the manual in the desktop's browser"},
    {command::checkForUpdates.id, "reaches the network"},
    {"toggleKVD", "starts the virtual device's service, which asks for rights"},
    {command::quit.id, "ends the program under test"},
    {command::exportToLibrary.id, "hands the sound to the desktop's music library"},
    {command::exportAsRingtone.id, "hands the sound to the desktop's phone tool"},
};

/// Items that may leave a new window as it was, and why.
const std::map<QString, const char*> quietInANewWindow = {
    {command::fitSoundToView.id, "a new window shows the whole sound already"},
    {command::jumpToPlaypos.id, "a new window shows the play head already"},
    {command::playHeadToInsertion.id, "the play head follows the insertion point until playback moves it"},
};

/// Items that must be disabled in a state, for there is nothing they could act on.
std::set<QString> mustBeDisabled(State state)
{
    // Undo and redo have no step, and none while a task holds the sound; the clipboard holds no sound yet;
    // the markers' commands have no marker; one clip has no other to join; a crossfade needs no selection
    // and a hundred frames.
    std::set<QString> always = {
        command::undo.id,
        command::redo.id,
        command::paste.id,
        command::pasteOver.id,
        command::pasteToNewTrack.id,
        command::clearAllMarkers.id,
        command::exportMarkers.id,
        command::joinClipBefore.id,
        command::joinClipAfter.id,
        command::joinAllClips.id,
        "crossfade",
    };
    const auto with = [&](std::initializer_list<const char*> more) {
        auto all = always;
        all.insert(more.begin(), more.end());
        return all;
    };
    switch (state) {
    case State::Empty:
        // Nothing to cut, fade, play or save apart, no edge or marker to select towards, no play head to
        // move; never saved, so nothing to revert to.
        return with({command::cut.id,
                     command::copy.id,
                     command::clear.id,
                     command::crop.id,
                     command::extendToPreviousMarker.id,
                     command::extendToNextMarker.id,
                     command::extendSelectionToStart.id,
                     command::extendSelectionToEnd.id,
                     command::insertionToPlayHead.id,
                     command::playHeadToInsertion.id,
                     command::deleteAll.id,
                     command::copyToNew.id,
                     command::cutToNew.id,
                     command::saveSelectionAs.id,
                     command::fadeIn.id,
                     command::fadeOut.id,
                     command::revertDocument.id,
                     command::jumpToSelection.id,
                     command::mergeTrack.id,
                     command::clearMarkersInSelection.id,
                     command::previewSelectionStart.id,
                     command::previewSelectionEnd.id,
                     command::previewWithoutSelection.id,
                     "audioUnitsRack"});
    case State::Mono:
        return with({command::revertDocument.id, command::splitTrack.id, command::convertToMono.id,
                     command::mergeTrack.id});
    case State::Stereo:
    case State::TaskRunning:
        return with({command::revertDocument.id, command::convertToStereo.id, command::mergeTrack.id});
    case State::ThreeTracks:
        // Never saved.
        return with({command::revertDocument.id});
    }
    return always;
}

/// The string table's keys and entries, as the program reads them.
QHash<QString, QString> stringTable()
{
    QFile file(resourcePath("strings/en.strings"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QRegularExpression entry(R"re(^\s*"((?:[^"\\]|\\.)*+)"\s*=\s*"((?:[^"\\]|\\.)*+)"\s*;)re",
                                   QRegularExpression::MultilineOption);
    QHash<QString, QString> table;
    for (const auto& match : entry.globalMatch(QString::fromUtf8(file.readAll())))
        table.insert(match.captured(1), match.captured(2));
    return table;
}

/// Why a text on screen is a raw key, or nothing when it is not.
QString rawKeyIn(const QString& text, const QHash<QString, QString>& table)
{
    QString shown = text;
    shown.remove('&');
    if (shown.trimmed().isEmpty())
        return "empty";
    if (table.contains(shown) && table[shown] != shown)
        return "the untranslated key of \"" + table[shown] + '"';
    static const QRegularExpression identifier(R"(^[a-z]{2,}[A-Z][A-Za-z]+$|^ZV[A-Z])");
    if (identifier.match(shown).hasMatch())
        return "an identifier";
    static const QRegularExpression placeholder(R"(%(\d\$)?[@dfs])");
    if (placeholder.match(shown).hasMatch())
        return "an unfilled placeholder";
    return {};
}

QByteArray hashOf(const Planes& planes)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const auto& plane : planes)
        hash.addData(
            QByteArrayView(reinterpret_cast<const char*>(plane.data()), qsizetype(plane.size() * 4)));
    return hash.result();
}

/// What a person could see of a document, its window and the program.
struct Look {
    // The document's own content: what a cancelled dialog must leave.
    QList<QByteArray> content;
    bool edited = false;
    // What else a command may change.
    QList<QVariant> rest;

    bool operator==(const Look&) const = default;
};

Look lookAt(ZVSoundDocument* document, const std::function<std::vector<QAction*>()>& items)
{
    Look look;
    look.rest << int(documents().size());
    if (!document)
        return look;
    for (const TrackPtr& track : document->tracks()) {
        look.content << hashOf(planesOf(*track)) << QByteArray::number(track->sound().quality().channels)
                     << QByteArray::number(track->offset())
                     << QByteArray::number(qlonglong(track->gaps().size()));
        for (const Gap& gap : track->gaps())
            look.content << QByteArray::number(gap.pos) + ' ' + QByteArray::number(gap.length) + ' '
                                + QByteArray::number(gap.locked);
        const ZVSoundSelection selection = track->sound().selection();
        look.rest << qlonglong(selection.start()) << qlonglong(selection.end())
                  << qlonglong(selection.mask());
    }
    look.content << QByteArray::number(document->markers().count());
    for (const auto& [key, value] : document->metadata().asKeyValueRange())
        look.content << key.toUtf8() + '=' + value.toString().toUtf8();
    look.edited = document->isDocumentEdited();
    // A save that copies the file's samples may write the very bytes that it held.
    look.rest << QFileInfo(document->filePath()).fileTime(QFileDevice::FileModificationTime);
    look.rest << document->isPlaying() << qlonglong(document->playPosition())
              << qlonglong(document->currentTrack() ? document->currentTrack()->sound().length() : -1);
    if (auto* window = qobject_cast<ZVSoundWindowController*>(document->mainWindow())) {
        look.rest << window->zoom() << window->offset() << window->magnification() << window->wholeViewShown()
                  << window->transportBar()->isVisible() << int(window->windowState()) << window->isVisible()
                  << qlonglong(window->playerPos())
                  // A preview plays on a player of its own.
                  << qlonglong(window->findChildren<DevicePlayer*>().size());
    }
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    for (const QString& format : clipboard ? clipboard->formats() : QStringList())
        look.rest << format << QCryptographicHash::hash(clipboard->data(format), QCryptographicHash::Md5);
    for (QAction* item : items())
        look.rest << item->isEnabled() << item->isChecked() << item->text();
    return look;
}

/// Whether a label or button shows less than it asks for.
QString clippedIn(QWidget& dialog)
{
    QStringList clipped;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&dialog))
            continue;
        QString text;
        bool fits = true;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            text = label->text();
            fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                     : label->width() >= label->sizeHint().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget);
                   button && !button->text().isEmpty()) {
            text = button->text();
            fits = button->width() >= button->sizeHint().width();
        }
        if (!fits)
            clipped << '"' + text.left(40) + "\" (" + widget->metaObject()->className() + " in "
                           + widget->parentWidget()->metaObject()->className() + ")";
    }
    return clipped.join(", ");
}

/// Gives every dialog and pop-up that comes up an Escape, after looking at its texts; counts every window
/// that shows.
class Escaper final : public QObject {
public:
    Escaper() { qApp->installEventFilter(this); }

    void reset()
    {
        shown_.clear();
        faults_.clear();
    }
    const std::vector<QPointer<QWidget>>& shown() const { return shown_; }
    const QStringList& faults() const { return faults_; }
    bool answering() const { return pending_ > 0; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || window->windowType() == Qt::ToolTip)
            return false;
        shown_.emplace_back(window);
        if (window->isModal() || window->windowType() == Qt::Popup) {
            answerLater(window, 0);
        } else {
            // A palette or a window of its own stays, and is read once it is laid out.
            ++pending_;
            QTimer::singleShot(100, this, [this, window = QPointer(window)] {
                --pending_;
                if (window && window->isVisible())
                    read(*window);
            });
        }
        return false;
    }

    /// Its texts, tool tips and accessible names, and whether its labels and buttons have room.
    void read(QWidget& window)
    {
        // As it is drawn: a text just changed is laid out before the next frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QString where = QString(window.isModal() ? "the dialog" : "the window") + " \""
                              + window.windowTitle() + "\" (" + window.metaObject()->className() + ")";
        if (const QString raw = rawKeyIn(window.windowTitle(), table_); !raw.isEmpty() && raw != "empty")
            faults_ << where + " is titled by " + raw;
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&window))
                continue;
            QStringList texts{widget->toolTip(), widget->accessibleName()};
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts << label->text();
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                texts << button->text();
            for (const QString& text : texts) {
                if (const QString raw = rawKeyIn(text, table_); !raw.isEmpty() && raw != "empty")
                    faults_ << where + " shows \"" + text + "\", " + raw;
            }
        }
        if (const QString clipped = clippedIn(window); !clipped.isEmpty())
            faults_ << where + " clips " + clipped;
    }

    void answerLater(QWidget* window, int attempt)
    {
        ++pending_;
        QTimer::singleShot(attempt ? 300 : 100, this, [this, window = QPointer(window), attempt] {
            --pending_;
            if (!window || !window->isVisible())
                return;
            if (attempt == 0 && window->windowType() != Qt::Popup)
                read(*window);
            if (attempt >= 4) {
                faults_ << QString("the window ") + window->metaObject()->className() + " \""
                               + window->windowTitle() + "\" would not go with Escape";
                window->close();
                return;
            }
            QWidget* target = window->focusWidget() ? window->focusWidget() : window.data();
            QTest::keyClick(target, Qt::Key_Escape);
            if (window && window->isVisible())
                answerLater(window, attempt + 1);
        });
    }

    const QHash<QString, QString> table_ = stringTable();
    std::vector<QPointer<QWidget>> shown_;
    QStringList faults_;
    int pending_ = 0;
};

/// The real program, and the five states it is walked in.
class CommandWalk : public testing::Test {
protected:
    CommandWalk()
    {
        // Every item that the toolbar can hold, those it offers and those only a stored choice names.
        defaults().setValue("ZVSoundDocumentToolbar", QStringList{"ZVSoundDocumentSave",
                                                                  "ZVSoundDocumentPrint",
                                                                  "ZVPlaybackControl",
                                                                  "ZVSoundDocumentWholeSound",
                                                                  "ZVSoundDocumentInfos",
                                                                  "ZVSoundDocumentFadeIn",
                                                                  "ZVSoundDocumentFadeOut",
                                                                  "ZVSoundDocumentAddMarker",
                                                                  "ZVBurnDocument",
                                                                  "ZVAddTrack",
                                                                  "ZVDeleteTrack",
                                                                  "ZVSplitTrack",
                                                                  "ZVToolbarSplitClip",
                                                                  "ZVZoomIn",
                                                                  "ZVZoomOut",
                                                                  "ZVToolbarSelection",
                                                                  "ZVToolbarSelectionStart",
                                                                  "ZVToolbarSelectionEnd",
                                                                  "ZVToolbarSelectionLength",
                                                                  "ZVFlexibleSpace",
                                                                  "ZVSoundDocumentPlayPos"});
        EXPECT_TRUE(eventually([] { return !documents().empty() && documents().front()->mainWindow(); }));
        // Stays open throughout, so that closing the sound walked never ends the program; edited, so that no
        // file opened takes its place as it would an untouched empty one's.
        ZVDocument* first = documents().front();
        keeper_ =
            &ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({sine(1000, 440)})}));
        first->close();
        EXPECT_TRUE(eventually([this] { return documents().size() == 1 && keeper_->mainWindow(); }));
        QObject::connect(&defaults(), &UserDefaults::changed, &escaper_, [this](const QString& key) {
            if (watchingSettings_)
                changedSettings_.insert(key);
        });
    }

    ~CommandWalk() override { release_ = true; }

    /// A new window in that state, at the front.
    ZVSoundDocument* open(State state)
    {
        const auto before = documents().size();
        switch (state) {
        case State::Empty: performCommand(command::newDocument); break;
        case State::Mono: openPaths({program_.filePath("mono.wav")}); break;
        case State::Stereo:
        case State::TaskRunning: openPaths({program_.filePath("stereo.aiff")}); break;
        case State::ThreeTracks:
            ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(
                Tracks{trackOf({sine(30000, 220)}), trackOf({noise(50000, 2, 0.3f), sine(50000, 660)}),
                       trackOf({sine(70000, 110, 44100, 0.8f)})}));
            break;
        }
        ZVSoundDocument* document = nullptr;
        EXPECT_TRUE(eventually([&] {
            if (documents().size() <= before)
                return false;
            document = qobject_cast<ZVSoundDocument*>(documents().back());
            return document && document->isReady() && document->mainWindow()
                   && document->mainWindow()->isVisible();
        })) << nameOf(state);
        if (!document)
            return nullptr;
        // A selection in the middle of the current track, for all that acts on one.
        if (state != State::Empty) {
            ZVSound& sound = document->currentTrack()->sound();
            sound.setSelection({sound.length() / 4, sound.length() / 2});
        }
        if (state == State::TaskRunning) {
            release_ = false;
            document->runTask("Waiting", [this](ZVProcessing& task) {
                while (!release_ && !task.cancelled())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
            EXPECT_TRUE(eventually([&] { return document->access().beingAccessed(); }));
        }
        QWidget* window = document->mainWindow();
        window->raise();
        window->activateWindow();
        EXPECT_TRUE(eventually([=] { return QApplication::activeWindow() == window; }));
        return document;
    }

    /// Every item of the window's menus and toolbar that stands for a command, brought up to date.
    static std::vector<QAction*> itemsOf(QWidget* window)
    {
        std::vector<QAction*> items;
        const std::function<void(QMenu*)> collect = [&](QMenu* menu) {
            emit menu->aboutToShow();
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    collect(action->menu());
                else if (!action->objectName().isEmpty())
                    items.push_back(action);
            }
        };
        auto* main = static_cast<QMainWindow*>(window);
        for (QAction* action : main->menuBar()->actions()) {
            if (action->menu())
                collect(action->menu());
        }
        for (auto* bar : main->findChildren<QToolBar*>()) {
            for (QAction* action : bar->actions()) {
                if (!action->objectName().isEmpty())
                    items.push_back(action);
            }
        }
        return items;
    }

    /// The titles of the menus and submenus.
    static QStringList menuTitlesOf(QWidget* window)
    {
        QStringList titles;
        const std::function<void(QMenu*)> collect = [&](QMenu* menu) {
            titles << menu->title();
            for (QAction* action : menu->actions()) {
                if (action->menu())
                    collect(action->menu());
            }
        };
        for (QAction* action : static_cast<QMainWindow*>(window)->menuBar()->actions()) {
            if (action->menu())
                collect(action->menu());
        }
        return titles;
    }

    /// Everything but the keeper, closed; its windows and those that came up with it, too.
    void closeAllBut()
    {
        release_ = true;
        for (ZVDocument* document : std::vector(documents())) {
            if (document != keeper_) {
                if (auto* sound = qobject_cast<ZVSoundDocument*>(document))
                    sound->stopSound();
                document->close();
            }
        }
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != keeper_->mainWindow() && !qobject_cast<QMenu*>(window))
                window->close();
        }
        EXPECT_TRUE(eventually([this] { return documents().size() == 1 && documents().front() == keeper_; }));
    }

    /// Chooses the item, answers what comes up, and waits until all has settled.
    void choose(QAction* item, ZVSoundDocument* document, State state)
    {
        escaper_.reset();
        changedSettings_.clear();
        watchingSettings_ = true;
        item->trigger();
        const auto settled = [&] {
            return !escaper_.answering() && !QApplication::activeModalWidget()
                   && !QApplication::activePopupWidget()
                   && (state == State::TaskRunning || std::ranges::none_of(documents(), [](ZVDocument* each) {
                           auto* sound = qobject_cast<ZVSoundDocument*>(each);
                           return sound && sound->access().beingAccessed();
                       }));
        };
        EXPECT_TRUE(eventually(settled)) << item->objectName().toStdString();
        // What the command queued on the event loop.
        QTest::qWait(50);
        EXPECT_TRUE(eventually(settled)) << item->objectName().toStdString();
        watchingSettings_ = false;
        (void)document;
    }

    void walk(State state)
    {
        std::cout << "== " << nameOf(state) << std::endl;
        const auto table = stringTable();
        const auto disabled = mustBeDisabled(state);
        // Each item's text, and its state, in a window of its own; then each item is chosen in a window of
        // its own, found anew by its name, since choosing one may change the rest.
        QStringList names;
        {
            ZVPasteboard::sharedInstance().clear();
            ZVSoundDocument* document = open(state);
            ASSERT_TRUE(document);
            for (QAction* item : itemsOf(document->mainWindow())) {
                const QString name = item->objectName();
                const std::string where = std::string(nameOf(state)) + ", " + name.toStdString();
                // The toolbar's buttons say what they do in their tool tips.
                for (const QString& text : {item->text(), item->toolTip()})
                    if (const QString raw = rawKeyIn(text, table); !raw.isEmpty())
                        ADD_FAILURE()
                            << where << ": shows \"" << text.toStdString() << "\", " << raw.toStdString();
                if (disabled.contains(name)) {
                    EXPECT_FALSE(item->isEnabled()) << where << ": enabled with nothing to act on";
                }
                if (!names.contains(name))
                    names << name;
            }
            const auto* window = qobject_cast<ZVSoundWindowController*>(document->mainWindow());
            ASSERT_TRUE(window);
            EXPECT_EQ(std::ranges::count_if(window->toolbar()->actions(),
                                            [](QAction* each) { return !each->objectName().isEmpty(); }),
                      18);
            for (auto* bar : document->mainWindow()->findChildren<QToolBar*>()) {
                for (auto* view : bar->findChildren<QWidget*>()) {
                    for (const QString& text : {view->toolTip(), view->accessibleName()})
                        if (!text.isEmpty())
                            if (const QString raw = rawKeyIn(text, table); !raw.isEmpty())
                                ADD_FAILURE() << nameOf(state) << ": the toolbar shows \""
                                              << text.toStdString() << "\", " << raw.toStdString();
                }
            }
            for (const QString& title : menuTitlesOf(document->mainWindow()))
                if (const QString raw = rawKeyIn(title, table); !raw.isEmpty())
                    ADD_FAILURE() << nameOf(state) << ": the menu \"" << title.toStdString() << "\" is "
                                  << raw.toStdString();
            closeAllBut();
        }
        ASSERT_GT(names.size(), 100) << nameOf(state);
        int chosen = 0;
        for (const QString& name : names) {
            // Something to paste, but not what a copy or a cut would put there.
            if (name == command::copy.id || name == command::cut.id)
                ZVPasteboard::sharedInstance().clear();
            else
                ZVPasteboard::sharedInstance().setContent({dataOf({sine(4410, 330)}), {}, 0});
            ZVSoundDocument* document = open(state);
            ASSERT_TRUE(document) << name.toStdString();
            const std::vector<QAction*> items = itemsOf(document->mainWindow());
            const auto found =
                std::ranges::find_if(items, [&](QAction* each) { return each->objectName() == name; });
            if (found == items.end()) {
                closeAllBut();
                continue;
            }
            QAction* item = *found;
            const std::string where = std::string(nameOf(state)) + ", " + name.toStdString();
            if (!item->isEnabled() || notChosen.contains(name)) {
                closeAllBut();
                continue;
            }
            std::cout << name.toStdString() << std::endl;
            ++chosen;
            const QPointer guard(document);
            const auto itemsNow = [guard] {
                return guard ? itemsOf(guard->mainWindow()) : std::vector<QAction*>();
            };
            const Look before = lookAt(document, itemsNow);
            const bool chosenAlready = item->isChecked();
            choose(item, document, state);
            for (const QString& fault : escaper_.faults())
                ADD_FAILURE() << where << ": " << fault.toStdString();
            // What waited for the task does its work once the task ends.
            release_ = true;
            // Until it holds still: a task that the command queued may begin only now.
            Look after = lookAt(guard, itemsNow);
            EXPECT_TRUE(eventually([&] {
                QTest::qWait(100);
                return !escaper_.answering() && (!guard || !guard->access().beingAccessed())
                       && std::exchange(after, lookAt(guard, itemsNow)) == after;
            })) << where;
            const bool asked = std::ranges::any_of(escaper_.shown(), [](const QPointer<QWidget>& window) {
                return !window || window->isModal() || window->windowType() == Qt::Popup;
            });
            const bool opened = !escaper_.shown().empty();
            if (asked && guard) {
                EXPECT_TRUE(before.content == after.content && before.edited == after.edited)
                    << where << ": a dialog cancelled with Escape left the document changed";
            }
            EXPECT_TRUE(opened || !changedSettings_.empty() || !guard || before != after || chosenAlready
                        || quietInANewWindow.contains(name))
                << where << ": enabled, yet does nothing";
            for (const QString& key : changedSettings_)
                defaults().remove(key);
            closeAllBut();
        }
        EXPECT_GT(chosen, 20) << nameOf(state);
    }

    // What a waiting task and the settings' watch read, until the program has gone.
    std::atomic<bool> release_ = true;
    bool watchingSettings_ = false;
    std::set<QString> changedSettings_;
    LaunchedProgram program_{3};
    QPointer<ZVDocument> keeper_;
    Escaper escaper_;
};

} // namespace

TEST_F(CommandWalk, AnEmptySound)
{
    walk(State::Empty);
}

TEST_F(CommandWalk, AMonoSound)
{
    walk(State::Mono);
}

TEST_F(CommandWalk, AStereoSound)
{
    walk(State::Stereo);
}

TEST_F(CommandWalk, ThreeTracks)
{
    walk(State::ThreeTracks);
}

TEST_F(CommandWalk, WhileATaskRuns)
{
    walk(State::TaskRunning);
}
