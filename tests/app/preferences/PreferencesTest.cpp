#include "app/preferences/AdvancedPrefsPanel.h"
#include "app/preferences/ColorPrefsPanel.h"
#include "app/preferences/TempFilesPrefsPanel.h"
#include "app/preferences/UnitsPrefsPanel.h"
#include "app/preferences/UpdatesPrefsPanel.h"
#include "app/preferences/ZVPreferenceController.h"
#include "app/support/SupportServices.h"
#include "app/views/WaveformRenderers.h"
#include "app/widgets/QWPrefPaneIconView.h"
#include "app/widgets/QWPreferenceWindowController.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/Commands.h"
#include "framework/ui/TimeFormat.h"
#include "platform/system/PropertyList.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/HttpServer.h"
#include "support/SmallVolume.h"
#include "support/Sounds.h"
#include "support/Testing.h"
#include "support/Typing.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QTableWidget>

TEST(TempFilesPane, SizesAndRows)
{
    const struct {
        quint64 bytes;
        const char* text;
    } sizes[] = {{quint64(1) << 30, "1.0 GB"},
                 {(quint64(1) << 30) - 1, "1023 MB"},
                 {0, "0 MB"},
                 {quint64(3) << 39, "1536.0 GB"},
                 {(quint64(5) << 20) + 1, "5 MB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(ZVTempFilesPrefsPanel::sizeText(bytes), text) << bytes;

    const std::vector<MountedVolume> volumes{
        {.path = "/", .name = "System", .uuid = "1234", .availableBytes = 1 << 20},
        {.path = "/mnt/share", .name = "Share", .local = false},
        {.path = "/media/cd", .name = "CD", .readOnly = true},
        {.path = "/boot", .name = "boot", .browsable = false},
        {.path = "/media/stick", .name = "Stick"},
    };
    const auto names = [](const std::vector<ZVTempFilesPrefsPanel::Row>& rows) {
        QStringList list;
        for (const auto& row : rows)
            list << row.uuid;
        return list;
    };
    EXPECT_THAT(names(ZVTempFilesPrefsPanel::buildVolumesList(volumes, true)),
                testing::ElementsAre("default", "largest", "1234", "ZVFakeUUID:/media/cd",
                                     "ZVFakeUUID:/media/stick"));
    const auto all = ZVTempFilesPrefsPanel::buildVolumesList(volumes, false);
    ASSERT_EQ(all.size(), 6);
    EXPECT_TRUE(all[0].bold && !all[2].bold);
    EXPECT_TRUE(all[3].network);
    EXPECT_TRUE(all[4].unavailable);
}

TEST(TempFilesPane, ListsAVolumeHeldInMemory)
{
    const SmallVolume volume(1024);
    ASSERT_MOUNTED(volume.mounted());
    QStringList rows;
    for (const auto& row : ZVTempFilesPrefsPanel::buildVolumesList(mountedVolumes(), true))
        rows << row.uuid;
    EXPECT_TRUE(rows.contains(volume.identifier())) << rows.join(", ").toStdString();
}

TEST(TempFilesPane, ChoosesOnlyWhileShownAndNeverAReadOnlyVolume)
{
    defaults().setValue(setting::tempFilesVolumeUUID, "default");
    ZVTempFilesPrefsPanel pane;
    QWidget* view = pane.mainView();
    ASSERT_NE(view, nullptr);
    QTableWidget& table = *pane.tableView();
    emit table.cellClicked(1, 0);
    EXPECT_EQ(defaults().stringForKey(setting::tempFilesVolumeUUID), "default");
    pane.willSelect();
    EXPECT_EQ(table.currentRow(), 0);
    emit table.cellClicked(1, 0);
    EXPECT_EQ(defaults().stringForKey(setting::tempFilesVolumeUUID), "largest");
    defaults().remove(setting::tempFilesVolumeUUID);
}

TEST(ColorPane, SettingsFillMissingDarkValuesAndPresetsApplyAtOnce)
{
    const QString key = setting::waveformColor;
    const QVariant stored = defaults().value(key), storedDark = defaults().value(key + "-Dark");
    ZVColorPrefsPanel pane;
    defaults().setColor(key, Qt::red);
    defaults().remove(key + "-Dark");
    EXPECT_EQ(pane.settings().value(key + "-Dark"), defaults().registeredValue(key + "-Dark"));
    EXPECT_EQ(pane.settings().size(), 16);

    const QVariantList presets = pane.factorySettings();
    ASSERT_GE(presets.size(), 2);
    pane.doSetSettings(presets[1].toMap().value("value").toMap());
    EXPECT_EQ(defaults().colorForKey(key), QColor("#0B3FA8"));
    defaults().setValue(key, stored);
    defaults().setValue(key + "-Dark", storedDark);
}

TEST(UnitsPane, PublishesAtOnceAndStartsInSeconds)
{
    ZVUnitsPrefsPanel pane;
    EXPECT_EQ(pane.defaultSettings().value("unit"), 1);
    EXPECT_EQ(ZVUnitsPrefsPanel::example("|60:2|'|1:2|''|1/1000:3|", 1, 1, 44100, 120), "00'01''000");
    for (const QVariant& preset : pane.factorySettings()) {
        const QVariantMap value = preset.toMap().value("value").toMap();
        EXPECT_TRUE(TimeFormat::parse(value.value("format").toString()))
            << preset.toMap().value("name").toString().toStdString();
    }

    int published = 0;
    QObject context;
    defaults().observe({setting::displayFormat}, &context, [&] { ++published; });
    pane.doSetSettings({{"format", "|1:1|.|1/1000:3| s"}, {"unit", 1}});
    EXPECT_EQ(defaults().stringForKey(setting::displayFormat), "|1:1|.|1/1000:3| s");
    EXPECT_EQ(published, 1);
    // A template that cannot be read leaves the last good one.
    pane.doSetSettings({{"format", "|60:2|'|45:2|"}, {"unit", 0}});
    EXPECT_EQ(defaults().stringForKey(setting::displayFormat), "|1:1|.|1/1000:3| s");
    defaults().remove(setting::displayFormat);
    defaults().remove(setting::displayUnit);
}

TEST(AdvancedPane, EveryRowHasItsTextsAndAControl)
{
    ZVAdvancedPrefsPanel pane;
    ASSERT_FALSE(pane.prefsList().isEmpty());
    ASSERT_NE(pane.mainView(), nullptr);
    for (int row = 0; row < pane.table()->rowCount(); ++row) {
        const QString key = pane.prefsList()[row].toMap().value("pref").toString();
        SCOPED_TRACE(key.toStdString());
        EXPECT_NE(localized(key + "-Name"), key + "-Name");
        EXPECT_NE(localized(key + "-Desc"), key + "-Desc");
        EXPECT_TRUE(defaults().value(key).isValid()) << key.toStdString();
        EXPECT_NE(pane.table()->cellWidget(row, 1), nullptr);
    }
}

TEST(AdvancedPane, DrawingWithAGraphicsProcessorThatCannotDrawShowsOffAndSaysWhy)
{
    // As without a graphics processor, where QPainter draws whatever the setting says.
    disableGpuDrawing();
    const ScopedSetting on(useGpuKey, true);
    ZVAdvancedPrefsPanel pane;
    ASSERT_NE(pane.mainView(), nullptr);
    const auto row = std::ranges::find_if(pane.prefsList(), [](const QVariant& entry) {
        return entry.toMap().value("pref").toString() == useGpuKey;
    });
    ASSERT_NE(row, pane.prefsList().end());
    QWidget* cell = pane.table()->cellWidget(int(row - pane.prefsList().begin()), 1);
    auto* box = cell->findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(box->isEnabled());
    auto* reason = cell->findChild<QLabel*>();
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->text(), localized("No graphics processor"));
    EXPECT_NE(reason->text(), "No graphics processor");
    // What is stored stays, for a machine that has one.
    EXPECT_TRUE(defaults().boolForKey(useGpuKey));
}

TEST(PreferenceController, ReopensOnTheLastPane)
{
    auto& controller = ZVPreferenceController::sharedInstance();
    controller.addBuiltInPanels();
    defaults().remove(ZVPreferenceController::selectedPaneKey);
    controller.showWindow();
    QWPreferenceWindowController& window = *controller.prefsWindow();
    EXPECT_EQ(window.activeIdentifier(), "ZVAGeneralPrefsPanel");
    EXPECT_THAT(window.toolbarIdentifiers(),
                testing::ElementsAre("ZVAGeneralPrefsPanel", "ZVBSoundPrefsPanel", "ZVColorPrefsPanel",
                                     "ZVTempFilesPrefPane", "ZVUnitsPrefsPanel", "ZVUpdatesPrefsPanel",
                                     "ZVZAdvancedPrefsPanel"));
    window.selectPaneWithIdentifier("ZVUnitsPrefsPanel");
    window.close();
    EXPECT_EQ(defaults().stringForKey(ZVPreferenceController::selectedPaneKey), "ZVUnitsPrefsPanel");
}

TEST(PreferenceController, TheWindowOffersTheIconGridInEitherOrder)
{
    auto& controller = ZVPreferenceController::sharedInstance();
    controller.addBuiltInPanels();
    controller.showWindow();
    QWPreferenceWindowController& window = *controller.prefsWindow();
    EXPECT_EQ(window.contextMenuPolicy(), Qt::CustomContextMenu);
    for (const bool byCategory : {false, true}) {
        SCOPED_TRACE(byCategory ? "by category" : "alphabetically");
        ASSERT_TRUE(performCommand(byCategory ? command::showAllPreferencesByCategory
                                              : command::showAllPreferencesAlphabetically,
                                   &window));
        EXPECT_EQ(window.activePane(), nullptr) << byCategory;
        EXPECT_TRUE(window.iconView().isVisible()) << byCategory;
        EXPECT_EQ(window.iconView().sortByCategory(), byCategory);
    }
    window.selectPaneWithIdentifier("ZVAGeneralPrefsPanel");
    window.close();
}

TEST(UpdatesPane, ShowsTheLastCheckWithWhatItFound)
{
    defaults().setValue(setting::lastCheckDateDisplay, QDateTime::currentDateTime().toString(Qt::ISODate));
    defaults().remove(setting::lastCheckStatus);
    ZVUpdatesPrefsPanel pane;
    const auto labels = pane.mainView()->findChildren<QLabel*>();
    const auto last = std::ranges::find(labels, localized("Last check"), &QLabel::accessibleName);
    ASSERT_NE(last, labels.end());
    // A check that failed on the way found nothing to tell.
    EXPECT_FALSE((*last)->text().contains(QString::fromUtf8("·"))) << (*last)->text().toStdString();
    defaults().setValue(setting::lastCheckStatus, "No new version available");
    EXPECT_TRUE((*last)->text().endsWith(QString::fromUtf8(" · No new version available")))
        << (*last)->text().toStdString();
    defaults().remove(setting::lastCheckDateDisplay);
    defaults().remove(setting::lastCheckStatus);
}

TEST(UpdatesPane, SaysWhenThereIsNothingNewAndKeepsQuietWhenCancelled)
{
    HttpServer server;
    const SupportServices saved = SupportServices::current();
    SupportServices services = saved;
    services.updatesURL = server.url("/info.plist");
    services.updatePublicKey = QByteArray(32, 'k');
    services.bundleVersion = "99";
    SupportServices::setCurrent(services);
    const auto announce = [&](int build) {
        const QVariantMap info{{"productVersion", "1"},
                               {"bundleVersion", QString::number(build)},
                               {"productReleaseNotes", "-"},
                               {"fileSize", 10},
                               {"productURL", server.url("/a.zip").toString()}};
        server.serve("/info.plist", {200, serializePropertyList(info)});
    };

    ZVUpdatesPrefsPanel pane;
    QWidget* view = pane.mainView();
    view->show();
    {
        announce(99);
        AlertAnswerer answers;
        pane.checkNow();
        ASSERT_TRUE(eventually([&] { return !answers.alerts().empty(); }));
        EXPECT_EQ(answers.messages(), QStringList({localized("No new version available")}));
        EXPECT_FALSE(pane.checkPanel()->isVisible());
    }
    {
        announce(100);
        AlertAnswerer answers;
        const std::size_t asked = server.requests().size();
        pane.checkNow();
        EXPECT_TRUE(pane.checkPanel()->isVisible());
        pane.cancelCheck();
        ASSERT_TRUE(eventually(
            [&] { return server.requests().size() == asked + 1 && !pane.checkPanel()->isVisible(); }));
        QTest::qWait(200);
        EXPECT_TRUE(answers.alerts().empty());
    }
    SupportServices::setCurrent(saved);
}

TEST(PreferenceController, EveryNumberFieldTakesWhatIsTyped)
{
    auto& controller = ZVPreferenceController::sharedInstance();
    controller.addBuiltInPanels();
    controller.showWindow();
    QWPreferenceWindowController& window = *controller.prefsWindow();
    ASSERT_TRUE(eventually([&] { return window.isActiveWindow(); }));
    for (const QString& pane : window.toolbarIdentifiers()) {
        window.selectPaneWithIdentifier(pane);
        EXPECT_THAT(numberFieldsThatMistype(&window), testing::IsEmpty()) << pane.toStdString();
    }
    window.close();
}
