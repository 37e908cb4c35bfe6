#include "app/audiounits/ZVAUListViewController.h"
#include "support/Testing.h"

namespace {

QWidget* viewOfSize(int width, int height)
{
    auto* view = new QWidget;
    view->resize(width, height);
    return view;
}

} // namespace

TEST(UnitViews, ContainerTakesTheSizeOfAViewThatHasOne)
{
    ZVAUContainerController small;
    small.doLoad(viewOfSize(8, 8));
    EXPECT_FALSE(small.resizes());
    EXPECT_EQ(small.minimumSize(), QSize(300, 200));

    ZVAUContainerController sized;
    sized.show();
    sized.doLoad(viewOfSize(400, 250));
    EXPECT_TRUE(sized.resizes());
    EXPECT_EQ(sized.size(), QSize(400, 250));
    sized.auView()->resize(500, 300);
    EXPECT_EQ(sized.size(), QSize(500, 300));

    ZVAUContainerController none;
    none.doLoad(nullptr);
    EXPECT_EQ(none.minimumSize(), QSize(300, 200));
}

TEST(UnitViews, OneItemOfTheListShowsAtATime)
{
    ZVAUListViewController list;
    list.show();
    list.addController(viewOfSize(100, 50), "Delay-ZV-Maker-0");
    list.addController(viewOfSize(100, 50), "Delay-ZV-Maker-1");
    const auto shown = [&](const QString& name) { return list.container(name)->isVisible(); };

    list.selectItem("Delay-ZV-Maker-0");
    EXPECT_TRUE(shown("Delay-ZV-Maker-0"));
    EXPECT_FALSE(shown("Delay-ZV-Maker-1"));
    list.selectItem("Delay-ZV-Maker-0");
    EXPECT_TRUE(shown("Delay-ZV-Maker-0"));

    list.selectItem("Delay-ZV-Maker-1");
    EXPECT_FALSE(shown("Delay-ZV-Maker-0"));
    EXPECT_TRUE(shown("Delay-ZV-Maker-1"));

    // A hidden one goes without disturbing the one shown; the one shown leaves nothing shown.
    list.removeItem("Delay-ZV-Maker-0");
    EXPECT_EQ(list.currentSelection(), "Delay-ZV-Maker-1");
    list.removeItem("Delay-ZV-Maker-1");
    EXPECT_TRUE(list.currentSelection().isEmpty());
    EXPECT_EQ(list.count(), 0u);
    list.removeItem("unknown");
}
