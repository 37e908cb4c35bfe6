#include "platform/system/UserDefaults.h"

#include "platform/system/Bundle.h"
#include "platform/system/PropertyList.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Threads.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QDateTime>

namespace {

QString pathOf(const QString& domain)
{
    return folderOfType(StandardFolder::settings) + '/' + domain + ".plist";
}

} // namespace

TEST(UserDefaults, EveryKindOfValueReachesTheDiskByItself)
{
    const QVariantMap values{{"flag", true},
                             {"negative", -5'000'000'000LL},
                             {"real", 0.1 + 0.2},
                             {"float", 0.1f},
                             {"<text>", " a & ü\n"},
                             {"empty", ""},
                             {"data", QByteArray("\0\1", 2)},
                             {"date", QDateTime::fromSecsSinceEpoch(1'700'000'000)},
                             {"list", QVariantList{1, QStringList{"a"}, QVariantMap()}}};
    UserDefaults store("kinds");
    store.setValue("key", values);
    ASSERT_TRUE(eventually([] { return QFile::exists(pathOf("kinds")); }));
    EXPECT_TRUE(equalPropertyLists(UserDefaults("kinds").value("key"), values))
        << contentsOf(pathOf("kinds")).constData();
}

TEST(UserDefaults, AnnouncesOnlyRealChangesOnTheObserversThread)
{
    UserDefaults store("changes");
    store.registerDefaults({{"depth", 100}});
    QObject observer;
    std::vector<int> seen;
    store.observe({"depth"}, &observer,
                  [&] { seen.push_back(isMainThread() ? store.intForKey("depth") : -1); });

    store.setValue("depth", 100.0);
    store.setValue("other", 1);
    std::jthread([&] { store.setValue("depth", 5); }).join();
    ASSERT_TRUE(eventually([&] { return !seen.empty(); }));
    store.removeAll();
    EXPECT_THAT(seen, testing::ElementsAre(5, 100));
}

TEST(UserDefaults, SurvivesADamagedFileAndASecondCopy)
{
    writeFile(pathOf("shared"), "<plist><dict><key>cut");
    {
        UserDefaults first("shared");
        UserDefaults second("shared");
        first.setValue("a", 1);
        second.setValue("b", 2);
    }
    const UserDefaults store("shared");
    EXPECT_EQ(store.intForKey("a"), 1);
    EXPECT_EQ(store.intForKey("b"), 2);
    EXPECT_EQ(contentsOf(pathOf("shared") + ".damaged"), "<plist><dict><key>cut");
}

TEST(UserDefaults, TheBundlesListsAreWellFormed)
{
    for (const char* name : {"defaults/UserDefaults.plist", "defaults/LocalizedUserDefaults.plist"})
        EXPECT_TRUE(readPropertyList(resourcePath(name))) << name;
}

TEST(PropertyList, ABinaryListWithANulInAKeyIsDamagedAndOthersRead)
{
    // Written by another tool: a key of 21 letters, UTF-16 texts and a number.
    const auto healthy =
        parsePropertyList(QByteArray::fromBase64("YnBsaXN0MDDTAQIDBAUGUW5UbmFtZWEA6RADXxAVQSBsb25nIG5hbWUgb2Y"
                                                 "gdHdlbnR5YwDpAHQA6QgPERYZGzMAAAAAAAABAQAAAAAAAAAH"
                                                 "AAAAAAAAAAAAAAAAAAAAOg=="));
    ASSERT_TRUE(healthy);
    EXPECT_TRUE(
        equalPropertyLists(*healthy, QVariantMap{{"name", "A long name of twenty"}, {"é", "été"}, {"n", 3}}));
    // {"a\0b": 1}, and {"k": [{"é\0": "v"}]} in UTF-16: the library would stop the program on reading the
    // key.
    for (const char* damaged :
         {"YnBsaXN0MDDRAQJTYQBiEAEICw8AAAAAAAABAQAAAAAAAAADAAAAAAAAAAAAAAAAAAAAEQ==",
          "YnBsaXN0MDDRAQJRa6ED0QQFYgDpAABRdggLDQ8SFwAAAAAAAAEBAAAAAAAAAAYAAAAAAAAAAAAAAAAAAAAZ"})
        EXPECT_FALSE(parsePropertyList(QByteArray::fromBase64(damaged))) << damaged;
}
