#include "app/document/ZVDocumentController.h"
#include "app/formats/BuiltInFormats.h"
#include "app/shell/ApplicationCommands.h"
#include "app/shell/JoinFiles.h"
#include "app/shell/MainMenu.h"
#include "app/shell/MenuBar.h"
#include "app/shell/NSApplicationKorv.h"
#include "app/shell/Opening.h"
#include "app/shell/RawImport.h"
#include "app/shell/StartupSettings.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/formats/Plugins.h"
#include "framework/pipeline/ZVAudioSource.h"
#include "framework/ui/CommandTable.h"
#include "platform/system/ByteNames.h"
#include "platform/system/PropertyList.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/Signals.h"
#include "support/Testing.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

constexpr Command generator{"testGenerator", "G"};
constexpr Command repairOne{"testRepairOne", "R1"};
constexpr Command repairTwo{"testRepairTwo", "R2"};
constexpr Command effect{"testEffect", "E"};
constexpr Command first{"testFirst", "P1"};
constexpr Command second{"testSecond", "P2"};
constexpr Command third{"testThird", "P3"};

QStringList titlesOf(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles << (action->isSeparator() ? "--" : action->text());
    return titles;
}

TEST(MenuBar, PlugsFindTheirPlacesWhateverTheOrder)
{
    MenuBar bar;
    buildMainMenu(bar);
    const Menu& effects = *bar.menuForTag(MenuTag::Effects);
    const QStringList layout = titlesOf(effects);

    bar.createMenuItem(MenuPlace::Generators, generator);
    bar.createMenuItem(MenuPlace::Repair, repairOne);
    bar.createMenuItem(MenuPlace::Effects, effect);
    bar.createMenuItem(MenuPlace::Repair, repairTwo);
    EXPECT_EQ(titlesOf(effects), layout + QStringList({"E", "--", "R1", "R2", "--", "G"}));
    EXPECT_EQ(layout.value(0), "Repeat");

    // Quit stays last, after its separator.
    const Menu& application = *bar.menuForTag(MenuTag::Application);
    for (const Command& command : {first, second, third})
        bar.createMenuItem(MenuPlace::Application, command);
    const QStringList items = titlesOf(application);
    EXPECT_EQ(items.mid(items.size() - 5), (QStringList{"P1", "P2", "P3", "--", "Quit Korvane Vell"}));
    EXPECT_EQ(items.value(0), "About Korvane Vell");

    bar.createMenuItem(static_cast<MenuPlace>(menuCode("newx")), first);
    bar.createMenuItem(MenuPlace::Tools, first);
    EXPECT_EQ(titlesOf(*bar.menuForTag(MenuTag::Tools)).count("P1"), 1);
}

TEST(MenuBar, EveryMenuIsThere)
{
    MenuBar bar;
    buildMainMenu(bar);
    QStringList titles;
    for (int tag = 1; tag <= 12; ++tag) {
        const Menu* menu = bar.menuForTag(MenuTag(tag));
        ASSERT_NE(menu, nullptr) << tag;
        titles << menu->title().remove('&');
    }
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Sound", "Selection", "Tracks", "View", "Effects",
                                   "Analyze", "Tools", "Korvane Vell", "Window", "Help"}));
}

class Importing : public testing::Test {
protected:
    Importing()
    {
        ZVDocumentController::sharedInstance().registerType(
            {.name = "Sound",
             .documentFromSource = [this](std::shared_ptr<ZVAudioSource> source, ZVSoundQuality quality,
                                          const QString& name) {
                 imported.push_back({source, quality, name});
             }});
    }
    ~Importing() override { ZVDocumentController::sharedInstance().registerType({.name = "Sound"}); }

    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    struct Import {
        std::shared_ptr<ZVAudioSource> source;
        ZVSoundQuality quality;
        QString name;
    };
    std::vector<Import> imported;
    QTemporaryDir folder;
};

TEST_F(Importing, RawDataIsReadAsTheSettingsSay)
{
    defaults().setValue("ZVImportRawFormat", 2);
    defaults().setValue("ZVImportRawHeaderSize", 2);
    defaults().setValue("ZVImportRawChannels", 0);
    defaults().setValue("ZVImportRawSampleRate", 8000);
    importRawFiles({write("take.raw", QByteArray::fromHex("AABB4000C000"))});

    ASSERT_EQ(imported.size(), 1U);
    EXPECT_EQ(imported[0].name, "take");
    EXPECT_EQ(imported[0].quality.rate, 8000);
    EXPECT_EQ(imported[0].quality.channels, 1);
    EXPECT_EQ(pullAll(*imported[0].source), (Planes{{0.5f, -0.5f}}));

    // A header beyond the end of the file.
    defaults().setValue("ZVImportRawHeaderSize", 7);
    EXPECT_THROW(importRawFiles({write("short.raw", QByteArray(6, 0))}), ZVError);
    EXPECT_THROW(importRawFiles({folder.filePath("missing.raw")}), ZVError);

    // A header past the first 2 GiB, in a file that holds nothing else.
    constexpr qint64 large = 3'000'000'000;
    QFile sparse(write("large.raw", {}));
    ASSERT_TRUE(sparse.resize(large + 4));
    defaults().setValue("ZVImportRawHeaderSize", double(large));
    importRawFiles({sparse.fileName()});
    ASSERT_EQ(imported.size(), 2U);
    EXPECT_EQ(pullAll(*imported[1].source), (Planes{{0, 0}}));
    for (const char* key :
         {"ZVImportRawFormat", "ZVImportRawHeaderSize", "ZVImportRawChannels", "ZVImportRawSampleRate"})
        defaults().remove(key);
}

TEST_F(Importing, SettingsOutsideTheDialogsRangesAreBroughtWithinThem)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double channels, rate, header;
        int expectedChannels;
        double expectedRate;
        qint64 expectedHeader;
    } cases[] = {
        {2147483646, 1e30, nan, 64, 1e6, 0},
        {-7, nan, -5, 1, 44100, 0},
        {nan, 0, 1e30, 2, 1, 1'000'000'000'000},
        {3, 8000, 16, 4, 8000, 16},
    };
    for (const auto& [channels, rate, header, expectedChannels, expectedRate, expectedHeader] : cases) {
        defaults().setValue("ZVImportRawChannels", channels);
        defaults().setValue("ZVImportRawSampleRate", rate);
        defaults().setValue("ZVImportRawHeaderSize", header);
        const RawImportSettings settings = rawImportSettings();
        EXPECT_EQ(settings.channels, expectedChannels) << channels;
        EXPECT_EQ(settings.sampleRate, expectedRate) << rate;
        EXPECT_EQ(settings.headerBytes, expectedHeader) << header;
        // As the dialog shows them.
        bringRawImportSettingsInRange();
        EXPECT_EQ(defaults().intForKey("ZVImportRawChannels", 0), expectedChannels - 1) << channels;
        EXPECT_EQ(defaults().floatForKey("ZVImportRawSampleRate"), expectedRate) << rate;
        EXPECT_EQ(defaults().floatForKey("ZVImportRawHeaderSize"), double(expectedHeader)) << header;
    }

    // The widest reads a file of 64-channel frames.
    defaults().setValue("ZVImportRawChannels", 2147483646);
    defaults().setValue("ZVImportRawHeaderSize", nan);
    importRawFiles({write("wide.raw", QByteArray(64 * 4 * 3, 0))});
    ASSERT_EQ(imported.size(), 1U);
    EXPECT_EQ(imported[0].quality.channels, 64);
    EXPECT_EQ(pullAll(*imported[0].source).size(), 64U);
    defaults().setValue("ZVImportRawHeaderSize", 1e30);
    EXPECT_THROW(importRawFiles({write("short.raw", QByteArray(8, 0))}), ZVError);
    for (const char* key : {"ZVImportRawHeaderSize", "ZVImportRawChannels", "ZVImportRawSampleRate"})
        defaults().remove(key);
}

TEST(JoinFiles, PastedFilesGoAtTheEndByNameAndDroppedOnesWhereTheyFallByNumber)
{
    loadBuiltInFormats();
    QTemporaryDir folder;
    const auto urlsOf = [&](const QStringList& names) {
        QList<QUrl> urls;
        for (const QString& name : names) {
            writeFile(folder.filePath(name), "RIFF");
            urls.append(QUrl::fromLocalFile(folder.filePath(name)));
        }
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    };
    showJoinFiles();
    const auto windows = QApplication::topLevelWidgets();
    const auto window = std::ranges::find(windows, localized("Join Files"), &QWidget::windowTitle);
    ASSERT_NE(window, windows.end());
    auto* list = (*window)->template findChild<QListWidget*>();
    ASSERT_TRUE(list);
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < list->count(); ++row)
            shown.append(list->item(row)->text());
        return shown;
    };
    const auto actions = list->actions();
    const auto found = std::ranges::find(actions, localized("Paste"), &QAction::text);
    ASSERT_NE(found, actions.end());
    QAction* paste = *found;

    // Only files can be pasted, and only those of a sound format are taken.
    QGuiApplication::clipboard()->setText("Take 1.wav");
    EXPECT_FALSE(paste->isEnabled());
    QGuiApplication::clipboard()->setMimeData(urlsOf({"Take 2.wav", "notes.txt", "Take 10.wav"}));
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    EXPECT_EQ(names(), QStringList({"Take 10.wav", "Take 2.wav"}));
    list->setCurrentRow(1);

    // Dropped on the upper half of the second row, before it.
    const std::unique_ptr<QMimeData> dropped(urlsOf({"Side 10.wav", "Side 2.wav"}));
    const QRect second = list->visualItemRect(list->item(1));
    const QPoint point(second.center().x(), second.top() + 1);
    QDragEnterEvent enter(point, Qt::CopyAction, dropped.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &enter);
    QDragMoveEvent move(point, Qt::CopyAction, dropped.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &move);
    QDropEvent drop(point, Qt::CopyAction, dropped.get(), Qt::LeftButton, {});
    QApplication::sendEvent(list->viewport(), &drop);
    EXPECT_EQ(names(), QStringList({"Take 10.wav", "Side 2.wav", "Side 10.wav", "Take 2.wav"}));
    QStringList selected;
    for (const QListWidgetItem* item : list->selectedItems())
        selected.append(item->text());
    EXPECT_EQ(selected, QStringList({"Side 2.wav", "Side 10.wav"}));
    (*window)->close();
}

TEST(RawFormats, EveryOfferedCodingHasAFrameSize)
{
    EXPECT_EQ(rawFormatIndexes(), (std::vector{0, 1, 2, 3, 4, 5, 6, 8, 9, 10}));
    for (const int index : {7, 11, -1})
        EXPECT_FALSE(rawFormat(index, 44100, 1)) << index;

    // With the defaults: two channels of little-endian floats.
    const auto floats = rawFormat(5, 44100, 2);
    ASSERT_TRUE(floats);
    EXPECT_EQ(floats->format, (DKStreamDescription{44100, 2, SampleType::Float32, false}));
    EXPECT_EQ(rawFormat(2, 44100, 2)->format.bytesPerFrame(), 4);
    EXPECT_EQ(rawFormat(9, 8000, 1)->codec, codec::muLaw);
}

TEST(Opening, FoldersAreVisitedOnceWhateverTheirLinksSay)
{
    QTemporaryDir folder;
    QDir root(folder.path());
    ASSERT_TRUE(root.mkpath("inner/deeper"));
    for (const char* name : {"inner/a.wav", "inner/deeper/b.wav", "inner/notes.txt"}) {
        SCOPED_TRACE(name);
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(folder.path(), root.filePath("inner/deeper/loop")));
    ZVDocumentController::sharedInstance().registerType(
        {.name = "Sound",
         .reads = [](const QString& path) { return path.endsWith(".wav"); },
         .makeForFile = [](const QString&) { return std::unique_ptr<ZVDocument>(); }});

    QStringList files = soundFilesIn(folder.path());
    for (QString& file : files)
        file = QDir(folder.path()).relativeFilePath(file);
    EXPECT_THAT(files, testing::UnorderedElementsAre("inner/a.wav", "inner/deeper/b.wav"));
    ZVDocumentController::sharedInstance().registerType({.name = "Sound"});
}

TEST(Opening, NamesThatAreNotUtf8AreFoundInFoldersAndDrops)
{
    const BytesFolder folder;
    const QByteArray place = QFile::encodeName(folder.path());
    ASSERT_EQ(::mkdir(place + "/\xe4lter", 0755), 0);
    for (const QByteArray& name : {QByteArray("/caf\xe9.wav"), QByteArray("/\xe4lter/b.wav")})
        writeFile(pathForBytes(place + name), "");
    // Which a reader would wait on for ever.
    ASSERT_EQ(::mkfifo(place + "/pipe.wav", 0600), 0);
    ZVDocumentController::sharedInstance().registerType(
        {.name = "Sound",
         .reads = [](const QString& path) { return path.endsWith(".wav"); },
         .makeForFile = [](const QString&) { return std::unique_ptr<ZVDocument>(); }});

    QList<QByteArray> found;
    for (const QString& file : soundFilesIn(folder.path()))
        found.append(bytesOfPath(file));
    EXPECT_THAT(found, testing::UnorderedElementsAre(place + "/caf\xe9.wav", place + "/\xe4lter/b.wav"));
    ZVDocumentController::sharedInstance().registerType({.name = "Sound"});

    // A file manager's list of addresses, percent-encoded byte for byte.
    QMimeData drag;
    drag.setData("text/uri-list", "file://" + place.toPercentEncoding("/") + "/caf%E9.wav\r\n");
    const QStringList dropped = pathsIn(drag);
    ASSERT_EQ(dropped.size(), 1);
    EXPECT_EQ(bytesOfPath(dropped[0]), place + "/caf\xe9.wav");
    EXPECT_TRUE(QFileInfo(dropped[0]).isFile());
}

TEST(Opening, AMusicLibrarysTracksAreTakenFromTheirLocations)
{
    const QVariantMap tracks{
        {"1", QVariantMap{{"Location", "file://localhost/music/a%20b.m4a"}}},
        {"2", QVariantMap{{"Name", "streamed"}}},
        {"3", QVariantMap{{"Location", "http://example.org/c.mp3"}}},
    };
    QMimeData drag;
    drag.setData("com.apple.itunes.metadata", serializePropertyList(QVariantMap{{"Tracks", tracks}}));
    drag.setUrls({QUrl::fromLocalFile("/music/ignored.wav")});
    EXPECT_EQ(pathsIn(drag), QStringList("/music/a b.m4a"));

    drag.removeFormat("com.apple.itunes.metadata");
    EXPECT_EQ(pathsIn(drag), QStringList("/music/ignored.wav"));
}

/// Counts the alerts that are on screen together, which a person would read last first.
class AlertCrowd final : public QObject {
public:
    AlertCrowd() { qApp->installEventFilter(this); }
    int most = 0;

private:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched)) {
            const auto open = QApplication::topLevelWidgets();
            most = std::max<int>(most, int(std::count_if(open.begin(), open.end(), [](QWidget* window) {
                                     return qobject_cast<QDialog*>(window) && window->isVisible();
                                 })));
        }
        return false;
    }
};

TEST(Opening, FailuresAreShownOneAtATimeInTheOrderOfTheFiles)
{
    // A missing file is named, not handed to a document of its kind to fail alone.
    class Unread final : public ZVDocument {
        bool isDocumentEdited() const override { return false; }
        void performSave(SaveOperation, Completion completion) override { completion(false); }
    };
    auto& controller = ZVDocumentController::sharedInstance();
    controller.registerType({.name = "Sound",
                             .reads = [](const QString& path) { return path.endsWith(".wav"); },
                             .makeForFile =
                                 [](const QString&) {
                                     ADD_FAILURE() << "a missing file was read";
                                     return std::make_unique<Unread>();
                                 }});
    const AlertCrowd crowd;
    const AlertAnswerer person;
    openPaths({"/nonexistent/first.wav"});
    openPaths({"/nonexistent/second.wav", "/nonexistent/third.wav"});
    ASSERT_TRUE(eventually([&] { return person.alerts().size() == 3; }));
    const QStringList messages = person.messages();
    for (int index = 0; const char* name : {"first.wav", "second.wav", "third.wav"})
        EXPECT_TRUE(messages[index++].contains(name)) << messages.join(" / ").toStdString();
    EXPECT_EQ(crowd.most, 1);
    controller.registerType({.name = "Sound"});
}

TEST(Opening, AFolderWithNothingToOpenIsNamed)
{
    ZVDocumentController::sharedInstance().registerType(
        {.name = "Sound", .reads = [](const QString& path) { return path.endsWith(".wav"); }});
    QTemporaryDir root;
    QDir(root.path()).mkpath("empty");
    QDir(root.path()).mkpath("texts/inner");
    QFile text(root.filePath("texts/inner/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    const AlertAnswerer person;
    openPaths({root.filePath("empty"), root.filePath("texts")});
    ASSERT_TRUE(eventually([&] { return person.alerts().size() == 2; }));
    EXPECT_TRUE(person.messages().at(0).contains("'empty'")) << person.messages().at(0).toStdString();
    EXPECT_TRUE(person.messages().at(1).contains("'texts'")) << person.messages().at(1).toStdString();
    ZVDocumentController::sharedInstance().registerType({.name = "Sound"});
}

TEST(Commands, OneThatThrowsIsReportedAndTheProgramGoesOn)
{
    static constexpr Command failing{"testFailing", "Fail"};
    // As the application object does.
    setUncaughtHandler(reportException);
    QWidget window;
    handleCommand(&window, failing, [] { throw std::runtime_error("out of order"); });
    const AlertAnswerer person;
    performCommand(failing, &window);
    ASSERT_TRUE(eventually([&] { return !person.alerts().empty(); }));
    EXPECT_EQ(person.alerts()[0].message, "An exception was raised");
    EXPECT_EQ(person.alerts()[0].description, "out of order");
    setUncaughtHandler({});
}

} // namespace

namespace {

TEST(Commands, PlaybackWaitsForASound)
{
    handleApplicationCommands();
    const CommandState state = validateCommand(command::togglePause);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.title, "Start / Stop Playback");
}

TEST(Startup, OlderSettingsFillOnlyWhatIsMissingOrEmptyAndOnlyOnce)
{
    UserDefaults older("com.Brindlecor.KorvaneVell");
    older.setValue(setting::fadingTime, 2.5);
    older.setValue("ZVEqualizerSettings3", QVariantMap{{"gain", 3}});
    older.setValue("ZVLPSettings", QVariantMap{{"cut", 1}});
    older.setValue("ZVSmartEdit", true);
    older.setValue("ZVNotListed", 1);
    ASSERT_TRUE(older.synchronize());
    defaults().setValue("ZVEqualizerSettings3", QVariantMap());
    defaults().setValue("ZVLPSettings", QVariantMap{{"cut", 2}});
    defaults().setValue("ZVSmartEdit", false);

    importOldPrefs();
    EXPECT_EQ(defaults().value(setting::fadingTime).toDouble(), 2.5);
    EXPECT_EQ(defaults().value("ZVEqualizerSettings3"), QVariant(QVariantMap{{"gain", 3}}));
    EXPECT_EQ(defaults().value("ZVLPSettings"), QVariant(QVariantMap{{"cut", 2}}));
    EXPECT_FALSE(defaults().boolForKey("ZVSmartEdit"));
    EXPECT_FALSE(defaults().isStored("ZVNotListed"));
    EXPECT_EQ(defaults().intForKey("ZVImportedPrefsListVersion"), 2);

    defaults().remove(setting::fadingTime);
    importOldPrefs();
    EXPECT_FALSE(defaults().isStored(setting::fadingTime));

    // Trashing the settings does not bring the older ones back.
    defaults().setValue("ZVTrashPrefs", true);
    setupDefaults();
    importOldPrefs();
    for (const char* key : {"ZVTrashPrefs", "ZVEqualizerSettings3", "ZVLPSettings", "ZVSmartEdit"})
        EXPECT_FALSE(defaults().isStored(key)) << key;
    EXPECT_EQ(defaults().intForKey("ZVImportedPrefsListVersion"), 2);
    EXPECT_EQ(defaults().intForKey("ZVImportRawFormat"), 5);
    older.removeAll();
}

TEST(Startup, EachOlderKeyIsImportedUnderItsOwnName)
{
    // The names that the older copy stored, spelled out here so that a renamed constant shows.
    const QStringList keys =
        QString("ZVEqualizerSettings3 ZVEqualizerSettings5 ZVEqualizerSettings10 ZVLPSettings "
                "ZVPersonalStations ZVFavoriteStreams ZVMp3Settings ZVMultibandNoiseSettings5 "
                "ZVZoomLevel1 ZVZoomLevel2 ZVZoomLevel3 ZVZoomLevel4 ZVDisplayFollowsPlayback "
                "ZVInvertScrollingBehaviour ZVAlwaysShowPlayback ZVNameTracks ZVNumberHarmonics "
                "ZVUpdateDisplayAfterRecording ZVAverageDisplay ZVCreateIndexPoints ZVMinSizeView "
                "ZVMaxThreadsBatch ZVRemoveSchedules ZVSmartEdit ZVDenoisingSensitivity "
                "ZVDenoisingAdaptive ZVCheckFaithfulness ZVFadingTime ZVFadingType "
                "ZVRecordImmediately ZVCrossFadeL ZVCrossFadeR")
            .split(' ');
    ASSERT_EQ(keys.size(), 32);
    UserDefaults older("com.Brindlecor.KorvaneVell");
    for (const QString& key : keys) {
        older.setValue(key, 7);
        defaults().remove(key);
    }
    ASSERT_TRUE(older.synchronize());
    defaults().remove("ZVImportedPrefsListVersion");

    importOldPrefs();
    for (const QString& key : keys) {
        EXPECT_EQ(defaults().value(key), QVariant(7)) << key.toStdString();
        defaults().remove(key);
    }
    older.removeAll();
}

TEST(Plugins, ThoseThatCannotBeLoadedAreSkipped)
{
    QTemporaryDir folder;
    QFile garbage(folder.filePath("a-broken.bundle"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("\x7f"
                  "ELF but nothing more");
    garbage.close();
    // A real library, without the entry.
    ASSERT_TRUE(QFile::copy("/usr/lib/x86_64-linux-gnu/libz.so.1", folder.filePath("b-plain.bundle")));
    ASSERT_TRUE(QDir(folder.path()).mkdir("c-folder.bundle"));
    for (const char* name : {"d-good.bundle", "e-other.so", "f-good.bundle"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QFile::copy(TEST_PLUGIN_PATH, folder.filePath(name)));
    }
    unsetenv("KORVANE_TEST_PLUGIN_LOADS");
    loadPluginBundles(folder.path());
    loadPluginBundles(folder.filePath("missing"));
    EXPECT_STREQ(getenv("KORVANE_TEST_PLUGIN_LOADS"), "2");
}

} // namespace
