#pragma once

#include <QMainWindow>

#include <functional>
#include <map>

class QActionGroup;
class QStackedWidget;
class QToolBar;
class QWPrefPaneIconView;
class ZVBasicPrefsPanel;

/// A window of switchable panes: a toolbar with an item for each pane, sorted by identifier ignoring
/// case, and a "Show All" grid of their icons. It remembers its place and each pane's size under its
/// autosave name. Panes must be added before the window is first shown. Main thread.
class QWPreferenceWindowController final : public QMainWindow {
    Q_OBJECT

public:
    explicit QWPreferenceWindowController(const QString& autosaveName, QWidget* parent = nullptr);
    ~QWPreferenceWindowController() override;

    /// False for an identifier already present; the first pane stays. The pane is not owned.
    bool addPane(ZVBasicPrefsPanel* pane, const QString& identifier);
    /// False for an unknown identifier, or for a pane without a view, which leaves the shown one.
    bool selectPaneWithIdentifier(const QString& identifier, bool animate = false);
    void selectIconViewPane();
    void setSortByCategory(bool sort);
    /// Whether the toolbar offers "Show All", the grid of every pane; it does at first. Before the first
    /// show.
    void setUsesConfigurationPane(bool uses) { usesConfigurationPane_ = uses; }
    /// A view that stays below the panes, whichever is shown. Before the first show.
    void setFixedView(QWidget* view);
    /// Asked before a pane is shown; false keeps the present one.
    void setShouldSelect(std::function<bool(const QString& identifier)> ask)
    {
        shouldSelect_ = std::move(ask);
    }
    /// Asked before the window closes; false keeps it open.
    void setShouldClose(std::function<bool()> ask) { shouldClose_ = std::move(ask); }

    ZVBasicPrefsPanel* activePane() const { return activePane_; }
    QString activeIdentifier() const;
    QStringList toolbarIdentifiers() const;
    QWPrefPaneIconView& iconView() const { return *iconView_; }

    /// The settings keys of the window's place and of a pane's size.
    QString positionKey() const { return "ZVWindowPos-" + autosaveName_; }
    QString paneSizeKey(const QString& identifier) const { return autosaveName_ + "-" + identifier; }

signals:
    void closing();

protected:
    void showEvent(QShowEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void buildToolbar();
    void deselectActivePane();
    void changeContentView(QWidget* view);
    void keepOnScreen();
    void savePaneSize();
    void saveWindowPos();
    void markToolbar(const QString& identifier);

    QString autosaveName_;
    std::map<QString, ZVBasicPrefsPanel*> panes_;
    QStringList order_;
    ZVBasicPrefsPanel* activePane_ = nullptr;
    /// The identifier most recently asked for, under which the shown size is saved.
    QString identifier_;
    QStackedWidget* content_;
    QWPrefPaneIconView* iconView_;
    QToolBar* toolbar_ = nullptr;
    QActionGroup* items_ = nullptr;
    QWidget* fixedView_ = nullptr;
    std::function<bool(const QString&)> shouldSelect_;
    std::function<bool()> shouldClose_;
    bool usesConfigurationPane_ = true;
    bool placed_ = false;
    bool closed_ = false;
};
