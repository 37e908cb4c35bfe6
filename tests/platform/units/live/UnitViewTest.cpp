#include "platform/units/UnitView.h"
#include "platform/units/UnitCatalog.h"
#include "platform/units/UnitError.h"
#include "support/Testing.h"

#include <QWidget>

TEST(UnitView, APluginWindowIsEmbeddedAndFollowsItsValues)
{
    const auto description = UnitCatalog::find("http://gareus.org/oss/lv2/fil4#mono");
    ASSERT_TRUE(description);
    ASSERT_TRUE(description->hasOwnView);
    const auto unit = UnitCatalog::create(*description);
    unit->initialise(44100, 1);

    QWidget frame;
    frame.resize(600, 400);
    frame.show();
    const auto view = UnitView::create(*unit, frame.winId());
    EXPECT_NE(view->window(), 0u);
    EXPECT_TRUE(eventually([&] {
        view->idle();
        return view->width() > 0 && view->height() > 0;
    }));
    // The window's drawing loads the graphics driver, which closing it would unload before exit.
    keepLibrariesLoaded();

    const int gain = unit->parameterIndex("gain");
    ASSERT_GE(gain, 0);
    unit->setParameterValue(gain, -6);
    EXPECT_TRUE(view->idle());
}

TEST(UnitView, UnitsWithoutAWindowOfTheirOwnAreRefused)
{
    const auto unit = UnitCatalog::create(*UnitCatalog::find(UnitCatalog::timePitchUri));
    QWidget frame;
    EXPECT_THROW(UnitView::create(*unit, frame.winId()), UnitError);
}
