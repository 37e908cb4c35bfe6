#include "framework/model/ZVMarkerList.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace {

class Undo : public testing::Test {
protected:
    Undo() { values.setUndoManager(&undo); }

    void set(int value) { values.setValue("key", value, QString::number(value)); }
    QVariant value() const { return values.value("key"); }

    TestOwner owner;
    ZVUndoManager& undo = owner.undo;
    ZVMarkerList& markers = owner.markers;
    ZVUndoableMutableDictionary values;
};

} // namespace

TEST_F(Undo, AGroupIsOneStepUnderTheOutermostName)
{
    {
        const UndoGroup group(&undo, "Both");
        set(1);
        set(2);
    }
    {
        const UndoGroup empty(&undo, "Nothing");
        set(2);
    }
    undo.undo();
    EXPECT_FALSE(value().isValid());
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoActionName(), "Both");

    undo.redo();
    EXPECT_EQ(value(), 2);
    EXPECT_EQ(undo.undoActionName(), "Both");

    undo.undo();
    set(3);
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(Undo, LoweringTheDepthDropsTheOldestSteps)
{
    for (int step = 1; step <= 5; ++step)
        set(step);
    undo.setLevelsOfUndo(2);
    while (undo.canUndo())
        undo.undo();
    EXPECT_EQ(value(), 3);
    EXPECT_TRUE(undo.isEdited());
}

TEST_F(Undo, KnowsTheSavedStateWhenEditsOverlapASave)
{
    set(1);
    const auto saving = undo.checkpoint();
    set(2);
    undo.markSaved(saving);
    EXPECT_TRUE(undo.isEdited());
    EXPECT_FALSE(undo.onlyMetadata());

    undo.undo();
    EXPECT_FALSE(undo.isEdited());

    // As many steps as were saved, but other ones.
    undo.undo();
    set(3);
    EXPECT_TRUE(undo.isEdited());

    undo.markSaved(undo.checkpoint());
    set(4);
    undo.markEdited();
    undo.undo();
    EXPECT_TRUE(undo.isEdited());
}

TEST_F(Undo, OnlyMetadataHoldsUntilSomethingAudibleChangesEvenByUndo)
{
    set(1);
    undo.markSaved(undo.checkpoint());
    markers.addMarker({10});
    undo.undo();
    EXPECT_TRUE(undo.onlyMetadata());
    undo.undo();
    EXPECT_FALSE(undo.onlyMetadata());
}

TEST_F(Undo, EveryMarkerChangeUndoesExactly)
{
    const ZVMarker a{10, "a"}, b{20, "b"}, twin{20, "twin"}, c{30, "c"};
    const Markers first{a, b, twin, c};
    markers.addMarkers({c, b, a, twin});

    const struct {
        std::function<void()> change;
        Markers result;
        const char* name;
    } cases[] = {
        {[&] {
             markers.addMarker({20, "last"});
         },
         {a, b, twin, {20, "last"}, c},
         "Add Marker"},
        {[&] { markers.removeMarker(twin); }, {a, b, c}, "Remove Marker"},
        {[&] { markers.removeMarkersFrom(10, 30); }, {c}, "Remove Markers"},
        {[&] {
             markers.replaceMarker(a, {25, "a"});
         },
         {b, twin, {25, "a"}, c},
         "Modify Marker"},
        {[&] {
             markers.replaceMarkers({b, c}, {{5, "new"}});
         },
         {{5, "new"}, a, twin},
         "Modify Markers"},
        {[&] {
             markers.followSwap({10, 20}, 0, true);
         },
         {{10, "b"}, {10, "twin"}, {20, "c"}},
         "Remove Markers"},
        {[&] {
             markers.followSwap({0, 20}, 40, true);
         },
         {{20, "a"}, {40, "b"}, {40, "twin"}, {50, "c"}},
         "Remove Markers"},
    };
    for (const auto& [change, result, name] : cases) {
        SCOPED_TRACE(name);
        change();
        EXPECT_EQ(markers.markers(), result);
        EXPECT_EQ(undo.undoActionName(), name);
        undo.undo();
        EXPECT_EQ(markers.markers(), first);
        undo.redo();
        EXPECT_EQ(markers.markers(), result);
        undo.undo();
    }

    markers.addMarker(twin);
    markers.addMarkers({});
    markers.removeMarker({99});
    EXPECT_TRUE(undo.canRedo()) << "What changes nothing is no step.";
}

TEST(MarkerList, NeighboursAreStrictlyBeforeAndAfter)
{
    const ZVMarkerList list({{30}, {10}, {20}});
    EXPECT_EQ(list.markerBefore(20), ZVMarker{10});
    EXPECT_EQ(list.markerAfter(20), ZVMarker{30});
    EXPECT_EQ(list.markerBefore(10), std::nullopt);
    EXPECT_EQ(list.markerAfter(30), std::nullopt);
}

TEST(MarkerList, NewMarkersCountOnFromTheLastEditedOne)
{
    const ScopedSetting name(setting::markerName, {});
    const ScopedSetting color(setting::markerColor, {});
    const ZVMarkerList list({{10, "Marker 4", 2}, {20, "Take 07b", 3}});
    EXPECT_EQ(list.markerAt(15), (ZVMarker{15, "Marker 5", 2}));

    saveMarker({0, "Take 11b", 5});
    EXPECT_EQ(list.markerAt(5), (ZVMarker{5, "Take 12b", 5}));
    saveMarker({0, "Cough", 1});
    EXPECT_EQ(defaultMarkerAt(0), (ZVMarker{0, "Cough", 1}));
    // One edited in a colour that no marker has, as a file may give, is followed in the first colour.
    saveMarker({0, "Hum", ZVMarker::colorCount + 3});
    EXPECT_EQ(defaultMarkerAt(0).colorIndex, 0);
}
