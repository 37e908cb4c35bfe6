#include "app/widgets/ZVLocationController.h"

#include "platform/system/UserDefaults.h"
#include "support/Testing.h"

#include <QComboBox>
#include <QTemporaryDir>

namespace {

class Locations : public testing::Test {
protected:
    Locations() { defaults().remove("ZVLocationsList"); }
    ~Locations() override { defaults().remove("ZVLocationsList"); }

    QString folder(const QString& name) const
    {
        QDir(root.path()).mkpath(name);
        return QDir::cleanPath(root.filePath(name));
    }

    void choose(const QString& title)
    {
        const int index = button.findText(title);
        ASSERT_GE(index, 0) << title.toStdString();
        button.setCurrentIndex(index);
        emit button.activated(index);
    }

    QTemporaryDir root;
    QComboBox button;
};

TEST_F(Locations, FavouritesKeepTheFiveLatestWithoutRepeats)
{
    for (const char* name : {"a", "b", "c", "d", "e", "f", "c"})
        addFavourite(folder(name));
    QStringList names;
    for (const QString& path : ZVLocationController::favourites())
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, (QStringList{"b", "d", "e", "f", "c"}));
}

TEST_F(Locations, AnOtherFolderBecomesAFavouriteAndStaysChosenAfterClearing)
{
    ZVLocationController controller(&button, nullptr);
    controller.setHasOriginal(true);
    EXPECT_EQ(button.currentText(), "Original Location");

    int changes = 0;
    QObject::connect(&controller, &ZVLocationController::locationChanged, [&] { ++changes; });
    const QString takes = folder("takes");
    controller.setLocation(takes);
    EXPECT_EQ(ZVLocationController::favourites(), QStringList(takes));
    EXPECT_EQ(button.currentText(), "takes");

    choose("Clear Favorites");
    EXPECT_EQ(controller.location(), takes);
    EXPECT_EQ(button.currentText(), "takes");

    choose("Original Location");
    EXPECT_EQ(controller.location(), "");
    EXPECT_EQ(changes, 2);

    controller.setLocation(root.filePath("gone"));
    EXPECT_EQ(button.currentIndex(), 0);
}

TEST_F(Locations, AFolderThatIsNoLongerThereIsTheOriginalLocation)
{
    ZVLocationController controller(&button, nullptr);
    controller.setHasOriginal(true);

    QFile file(root.filePath("take.wav"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    controller.setLocation(file.fileName());
    EXPECT_EQ(controller.location(), "");
    EXPECT_EQ(button.currentIndex(), 0);

    const QString takes = folder("takes");
    controller.setLocation(takes);
    ASSERT_TRUE(QDir(takes).removeRecursively());
    choose("Clear Favorites");
    EXPECT_EQ(controller.location(), "");
    EXPECT_EQ(button.currentText(), "Original Location");
    EXPECT_EQ(ZVLocationController::favourites(), QStringList());
}

TEST_F(Locations, AUsualFolderIsListedOnce)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    addFavourite(home);
    ZVLocationController controller(&button, nullptr);
    controller.setLocation(home);
    int listed = 0;
    for (int index = 0; index < button.count(); ++index)
        listed += button.itemText(index) == QFileInfo(home).fileName();
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(button.currentText(), QFileInfo(home).fileName());
}

} // namespace
