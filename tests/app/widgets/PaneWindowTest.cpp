#include "app/widgets/QWPrefPaneIconView.h"
#include "app/widgets/QWPreferenceWindowController.h"
#include "app/widgets/ZVBasicPrefsPanel.h"
#include "framework/core/Strings.h"
#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

#include <QLabel>

namespace {

/// A pane that says which of its hooks ran.
class RecordingPane final : public ZVBasicPrefsPanel {
public:
    RecordingPane(QString identifier, QStringList& log, bool hasView = true, int minimumHeight = 100)
        : identifier_(std::move(identifier))
        , log_(log)
        , hasView_(hasView)
        , minimumHeight_(minimumHeight)
    {
    }

    QString identifier() const override { return identifier_; }
    QString label() const override { return identifier_; }
    QString iconName() const override { return "speaker"; }
    void willSelect() override { log_ << "willSelect " + identifier_; }
    void didSelect() override { log_ << "didSelect " + identifier_; }
    void willUnselect() override { log_ << "willUnselect " + identifier_; }
    void didUnselect() override { log_ << "didUnselect " + identifier_; }

protected:
    QWidget* makeView() override
    {
        if (!hasView_)
            return nullptr;
        auto* view = new QLabel(identifier_);
        view->setMinimumSize(identifier_.size() * 40, minimumHeight_);
        return view;
    }

private:
    QString identifier_;
    QStringList& log_;
    bool hasView_;
    int minimumHeight_;
};

class PaneWindow : public testing::Test {
protected:
    PaneWindow()
        : window("TestPanes")
    {
        for (RecordingPane* pane : {&general, &sound, &advanced, &empty})
            window.addPane(pane, pane->identifier());
    }
    ~PaneWindow() override
    {
        defaults().remove(window.positionKey());
        for (const QString& identifier : window.toolbarIdentifiers())
            defaults().remove(window.paneSizeKey(identifier));
    }

    QStringList log;
    RecordingPane general{"ZVAGeneralPrefsPanel", log};
    RecordingPane sound{"ZVBSoundPrefsPanel", log};
    RecordingPane advanced{"ZVZAdvancedPrefsPanel", log};
    RecordingPane empty{"ZVColorPrefsPanel", log, false};
    QWPreferenceWindowController window;
};

} // namespace

TEST_F(PaneWindow, ListsPanesByIdentifierAndSelectsWithHooks)
{
    EXPECT_FALSE(window.addPane(&advanced, "ZVAGeneralPrefsPanel"));
    EXPECT_THAT(window.toolbarIdentifiers(),
                testing::ElementsAre("ZVAGeneralPrefsPanel", "ZVBSoundPrefsPanel", "ZVColorPrefsPanel",
                                     "ZVZAdvancedPrefsPanel"));
    window.show();
    EXPECT_EQ(window.activePane(), &general);
    log.clear();

    EXPECT_TRUE(window.selectPaneWithIdentifier("ZVBSoundPrefsPanel"));
    EXPECT_THAT(log,
                testing::ElementsAre("willUnselect ZVAGeneralPrefsPanel", "willSelect ZVBSoundPrefsPanel",
                                     "didUnselect ZVAGeneralPrefsPanel", "didSelect ZVBSoundPrefsPanel"));
    log.clear();
    EXPECT_TRUE(window.selectPaneWithIdentifier("ZVBSoundPrefsPanel"));
    EXPECT_TRUE(log.isEmpty());
    // A pane without a view, or no pane at all, leaves the shown one.
    EXPECT_FALSE(window.selectPaneWithIdentifier("ZVColorPrefsPanel"));
    EXPECT_FALSE(window.selectPaneWithIdentifier("nothing"));
    EXPECT_EQ(window.activePane(), &sound);
    EXPECT_EQ(window.windowTitle(), "ZVBSoundPrefsPanel");

    window.selectIconViewPane();
    EXPECT_EQ(window.activePane(), nullptr);
    EXPECT_EQ(window.windowTitle(), localized("Preferences"));
}

TEST_F(PaneWindow, RemembersEachPanesSizeAndItsPlace)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.selectPaneWithIdentifier("ZVZAdvancedPrefsPanel");
    const QSize wide = window.centralWidget()->size();
    window.resize(window.size() + QSize(0, 150));
    QTest::qWait(0);
    const QSize tall = window.centralWidget()->size();
    window.selectPaneWithIdentifier("ZVAGeneralPrefsPanel");
    // The narrower pane keeps the width.
    EXPECT_EQ(window.centralWidget()->width(), wide.width());
    window.selectPaneWithIdentifier("ZVZAdvancedPrefsPanel");
    EXPECT_EQ(window.centralWidget()->height(), tall.height());
    EXPECT_TRUE(defaults().value(window.paneSizeKey("ZVZAdvancedPrefsPanel")).isValid());

    window.close();
    EXPECT_TRUE(defaults().value(window.positionKey()).isValid());
    EXPECT_EQ(log.back(), "didUnselect ZVZAdvancedPrefsPanel");
    // Reopened, it shows the same pane, which learns of it again.
    window.show();
    EXPECT_EQ(log.back(), "didSelect ZVZAdvancedPrefsPanel");
}

TEST_F(PaneWindow, AShortPaneAfterATallOneTakesItsOwnHeight)
{
    RecordingPane tall{"ZVTallPrefsPanel", log, true, 500};
    window.addPane(&tall, tall.identifier());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.selectPaneWithIdentifier("ZVBSoundPrefsPanel");
    const int shortHeight = window.centralWidget()->height();
    window.selectPaneWithIdentifier("ZVTallPrefsPanel");
    ASSERT_GE(window.centralWidget()->height(), 500);
    // The window's minimum still held the tall pane's, which then stuck as the short pane's own size.
    window.selectPaneWithIdentifier("ZVBSoundPrefsPanel");
    EXPECT_EQ(window.centralWidget()->height(), shortHeight);
    window.selectPaneWithIdentifier("ZVAGeneralPrefsPanel");
    window.selectPaneWithIdentifier("ZVBSoundPrefsPanel");
    EXPECT_EQ(window.centralWidget()->height(), shortHeight);
}

TEST_F(PaneWindow, ARowBelowThePanesLetsTheFirstShortPaneAfterATallOneShrinkTheWindow)
{
    RecordingPane tall{"ZVTallPrefsPanel", log, true, 500};
    window.addPane(&tall, tall.identifier());
    window.setFixedView(new QLabel("A row below every pane"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.selectPaneWithIdentifier("ZVTallPrefsPanel");
    ASSERT_GE(window.centralWidget()->height(), 500);
    // The row's frame kept the tall pane's minimum, which then stuck as the short pane's own size.
    window.selectPaneWithIdentifier("ZVBSoundPrefsPanel");
    EXPECT_LT(window.centralWidget()->height(), 300);
}

TEST(PaneIconGrid, BandsByCategoryOrAlphabetically)
{
    QWPrefPaneIconView grid(7);
    for (const auto& [title, category] : std::vector<std::pair<QString, QString>>{{"units", "Zeta"},
                                                                                  {"Sound", "Alpha"},
                                                                                  {"advanced", "Zeta"},
                                                                                  {"General", "Mid"},
                                                                                  {"Colors", "Alpha"}})
        grid.addIcon({title, {}, title, category});
    EXPECT_THAT(grid.bandTitles(),
                testing::ElementsAre(QStringList{"advanced", "Colors", "General", "Sound", "units"}));

    grid.setSortByCategory(true);
    EXPECT_THAT(grid.bandTitles(),
                testing::ElementsAre(QStringList{"Colors", "Sound"}, QStringList{"General"},
                                     QStringList{"advanced", "units"}));
    grid.setCategorySortOrder({"Mid"});
    EXPECT_THAT(grid.bandTitles(),
                testing::ElementsAre(QStringList{"General"}, QStringList{"advanced", "units"},
                                     QStringList{"Colors", "Sound"}));

    // Pressing one icon and releasing on another chooses nothing.
    QStringList chosen;
    grid.setOnChoose([&](const QString& identifier) { chosen << identifier; });
    grid.resize(grid.sizeHint());
    QPoint general, other;
    for (int y = 0; y < grid.height(); y += 3)
        for (int x = 0; x < grid.width(); x += 3) {
            const auto at = grid.identifierAt({x, y});
            if (at == "General" && general.isNull())
                general = {x, y};
            if (at == "units" && other.isNull())
                other = {x, y};
        }
    ASSERT_FALSE(general.isNull());
    QTest::mousePress(&grid, Qt::LeftButton, {}, general);
    QTest::mouseRelease(&grid, Qt::LeftButton, {}, other);
    QTest::mouseClick(&grid, Qt::LeftButton, {}, general);
    EXPECT_THAT(chosen, testing::ElementsAre("General"));
}
