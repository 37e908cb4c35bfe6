// The window that collects sound files in an order of the person's choosing and joins them end to end.

#include "app/shell/JoinFiles.h"

#include "app/document/Joining.h"
#include "app/document/ZVSoundDocument.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/tasks/RunTask.h"
#include "framework/ui/FilePanels.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/ByteNames.h"
#include "platform/system/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

/// Text order in which a run of digits counts as its number, whatever the locale.
bool lessCountingNumbers(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            const auto run = [](const QString& text, qsizetype& at) {
                while (at < text.size() && text[at] == u'0')
                    ++at;
                const qsizetype from = at;
                while (at < text.size() && text[at].isDigit())
                    ++at;
                return QStringView(text).mid(from, at - from);
            };
            const QStringView x = run(a, i), y = run(b, j);
            if (x.size() != y.size())
                return x.size() < y.size();
            if (const int order = x.compare(y); order != 0)
                return order < 0;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

/// Takes files dropped from outside or pasted, and is reordered by dragging its rows.
class FileList final : public QListWidget {
public:
    FileList()
    {
        setSelectionMode(ExtendedSelection);
        setDragDropMode(InternalMove);
        setAcceptDrops(true);
        setContextMenuPolicy(Qt::ActionsContextMenu);
        paste_->setShortcut(QKeySequence::Paste);
        paste_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(paste_);
        connect(paste_, &QAction::triggered, this, &FileList::paste);
        // Only files can be pasted here.
        const auto enable = [this] {
            paste_->setEnabled(!localFiles(QGuiApplication::clipboard()->mimeData()).isEmpty());
        };
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, enable);
        enable();
    }

    /// Those of the files that have a format, at the row, in the order given.
    QList<QListWidgetItem*> insertFiles(const QStringList& paths, int row)
    {
        QList<QListWidgetItem*> added;
        for (const QString& path : paths)
            if (ZVSoundFormatManager::sharedInstance().formatForFile(path)) {
                auto* item = new QListWidgetItem(QFileInfo(path).fileName());
                item->setData(Qt::UserRole, path);
                item->setToolTip(path);
                insertItem(row++, item);
                added.append(item);
            }
        return added;
    }

    /// At the end, sorted as the file panel lists them.
    void addFiles(QStringList paths)
    {
        std::ranges::sort(paths, [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        insertFiles(paths, count());
    }

    /// The files on the clipboard, by name, at the end.
    void paste()
    {
        QStringList paths = localFiles(QGuiApplication::clipboard()->mimeData());
        std::ranges::sort(paths, {}, [](const QString& path) { return QFileInfo(path).fileName(); });
        insertFiles(paths, count());
    }

    QStringList paths() const
    {
        QStringList all;
        for (int n = 0; n < count(); ++n)
            all.append(item(n)->data(Qt::UserRole).toString());
        return all;
    }

    void removeSelected() { qDeleteAll(selectedItems()); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)
            removeSelected();
        else
            QListWidget::keyPressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            QListWidget::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasUrls())
            event->acceptProposedAction();
        else
            QListWidget::dragMoveEvent(event);
    }
    void dropEvent(QDropEvent* event) override
    {
        if (!event->mimeData()->hasUrls())
            return QListWidget::dropEvent(event);
        // Where they are dropped, in the order of their paths with numbers counted: Take 2 before Take 10.
        QStringList paths = localFiles(event->mimeData());
        std::ranges::sort(paths, lessCountingNumbers);
        const QPoint point = event->position().toPoint();
        const QModelIndex at = indexAt(point);
        const int row = !at.isValid()                             ? count()
                        : point.y() > visualRect(at).center().y() ? at.row() + 1
                                                                  : at.row();
        const QList<QListWidgetItem*> added = insertFiles(paths, row);
        clearSelection();
        for (QListWidgetItem* item : added)
            item->setSelected(true);
        event->acceptProposedAction();
    }

private:
    static QStringList localFiles(const QMimeData* data)
    {
        QStringList paths;
        if (data)
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    paths.append(pathForAddress(url));
        return paths;
    }

    QAction* paste_ = new QAction(localized("Paste"), this);
};

class JoinFilesWindow final : public QWidget {
public:
    JoinFilesWindow()
    {
        setWindowTitle(localized("Join Files"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(list_);
        auto* quality = new QHBoxLayout;
        const auto choice = [&](const char* key, const QStringList& titles, const QVariantList& values,
                                const QVariant& fallback) {
            auto* box = new QComboBox;
            const QVariant stored = defaults().value(key).isValid() ? defaults().value(key) : fallback;
            for (qsizetype n = 0; n < titles.size(); ++n) {
                box->addItem(localized(titles[n]), values[n]);
                if (values[n] == stored)
                    box->setCurrentIndex(int(n));
            }
            connect(box, &QComboBox::activated, box,
                    [box, key] { defaults().setValue(key, box->currentData()); });
            quality->addWidget(box);
        };
        choice(setting::joinFilesRate, {"22050 Hz", "32000 Hz", "44100 Hz", "48000 Hz", "96000 Hz"},
               {22050.0, 32000.0, 44100.0, 48000.0, 96000.0}, 48000.0);
        choice(setting::joinFilesBytes, {"8 Bit", "16 Bit", "24 Bit", "32 Bit"}, {0, 1, 2, 3}, 1);
        choice(setting::joinFilesChannels, {"Mono", "Stereo"}, {0, 1}, 1);
        layout->addLayout(quality);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(localized("Add Files..."));
        auto* remove = new QPushButton(localized("Remove"));
        join_ = new QPushButton(localized("Join"));
        join_->setDefault(true);
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        buttons->addWidget(join_);
        layout->addLayout(buttons);
        connect(add, &QPushButton::clicked, this, [this] {
            QStringList patterns;
            for (const QString& type : ZVSoundFormatManager::sharedInstance().allFormatTypes())
                patterns.append("*." + type);
            const QStringList files =
                chooseFilesToOpen(this, localized("Add Files..."), {},
                                  localized("Sound files") + " (" + patterns.join(' ') + ")");
            if (!files.isEmpty())
                list_->addFiles(files);
        });
        connect(remove, &QPushButton::clicked, list_, &FileList::removeSelected);
        connect(join_, &QPushButton::clicked, this, &JoinFilesWindow::join);
        // Nothing to join in an empty list, and nothing to remove without a selection.
        const auto enable = [this, remove] {
            join_->setEnabled(!joining_ && list_->count() > 0);
            remove->setEnabled(!list_->selectedItems().isEmpty());
        };
        connect(list_->model(), &QAbstractItemModel::rowsInserted, this, enable);
        connect(list_->model(), &QAbstractItemModel::rowsRemoved, this, enable);
        connect(list_->model(), &QAbstractItemModel::modelReset, this, enable);
        connect(list_, &QListWidget::itemSelectionChanged, this, enable);
        enable();
        resize(420, 360);
    }

    void clear() { list_->clear(); }

protected:
    // A window, not a dialog: Return and Escape are its own to handle.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            close();
        else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && join_->isEnabled())
            join();
        else
            QWidget::keyPressEvent(event);
    }

private:
    void join()
    {
        if (joining_)
            return;
        joining_ = true;
        join_->setEnabled(false);
        const QStringList paths = list_->paths();
        const ZVSoundQuality quality = joinQuality();
        auto result = std::make_shared<JoinResult>();
        runTask(
            localized("Join files"), this,
            [=](ZVProcessing& task) { *result = joinFiles(paths, quality, task); },
            [this, result](TaskOutcome outcome) {
                joining_ = false;
                join_->setEnabled(list_->count() > 0);
                if (outcome != TaskOutcome::Completed)
                    return;
                if (!result->failures.isEmpty())
                    ZVErrorPresenter::showMessage(localized("Some files could not be joined:"),
                                                  result->failures.join('\n'));
                close();
                ZVSoundDocument& document = ZVSoundDocument::show(
                    std::make_unique<ZVSoundDocument>(Tracks{ZVTrack::trackForSound(result->sound)}));
                document.markers().addMarkers(result->markers);
            });
    }

    FileList* list_ = new FileList;
    QPushButton* join_;
    bool joining_ = false;
};

} // namespace

void showJoinFiles()
{
    static JoinFilesWindow* window = [] {
        auto* made = new JoinFilesWindow;
        // In the middle of the screen the person works on, whole, rather than wherever the window
        // manager finds room, which may run past the screen's edge.
        const QWidget* front = QApplication::activeWindow();
        if (const QScreen* screen = front ? front->screen() : QGuiApplication::primaryScreen())
            made->move(screen->availableGeometry().center() - made->rect().center());
        return made;
    }();
    if (!window->isVisible())
        window->clear();
    window->show();
    window->raise();
    window->activateWindow();
}
