#include "framework/ui/ZVEffectController.h"
#include "framework/ui/ZVStandardBatchAction.h"
#include "support/Testing.h"

#include <QSignalSpy>

namespace {

class Step : public ZVStandardBatchAction {
public:
    static QString actionName() { return "Gain"; }

    Step()
        : ZVStandardBatchAction(actionName(), {{"level", 1}})
    {
    }

    QString nameWithSettings(const QVariantMap& settings) const override
    {
        return "Gain " + settings["level"].toString();
    }
    Tracks performWithTracks(const Tracks& tracks, Metadata&, ZVProcessing&) override { return tracks; }

private:
    std::unique_ptr<ZVEffectController> makeController() const override
    {
        return std::make_unique<ZVEffectController>("Gain", "", QVariantMap{{"level", 0}});
    }
};

struct EarlyStep final : Step {
    static QString actionName() { return "Echo"; }
};

} // namespace

TEST(BatchAction, KindsAreListedByName)
{
    ZVBatchActionManager manager;
    manager.registerAction<Step>().registerAction<EarlyStep>().registerAction<Step>();
    EXPECT_THAT(manager.actionNames(), testing::ElementsAre("Echo", "Gain", "Gain"));
    EXPECT_TRUE(dynamic_cast<EarlyStep*>(manager.actions()[0].create().get()));
}

TEST(BatchAction, SettingsSurviveArchivingUnlessDamaged)
{
    Step step, restored;
    step.setSettings({{"level", 3}, {"curve", QVariantList{0.5, true, "x"}}});
    EXPECT_EQ(step.encodeWithCoder()["ZVName"].toString(), "Gain 3");
    restored.initWithCoder(step.encodeWithCoder());
    EXPECT_EQ(restored.settings(), step.settings());

    const QVariantMap foreign{{"nested", QVariantList{QDateTime::currentDateTime()}}};
    EXPECT_THROW(restored.initWithCoder({{"ZVSettings", foreign}}), ZVError);
    EXPECT_THROW(restored.initWithCoder({{"ZVName", QVariantList{"Gain"}}, {"ZVSettings", QVariantMap()}}),
                 ZVError);
    EXPECT_EQ(restored.name(), "Gain 3");
}

TEST(BatchAction, OnlyAConfirmedDialogChangesTheSettings)
{
    Step step;
    const QSignalSpy renamed(&step, &ZVBatchAction::nameChanged);
    for (const bool confirms : {false, true}) {
        SCOPED_TRACE(confirms ? "confirmed" : "cancelled");
        QWidget window;
        step.doSettings(&window);
        step.doSettings(&window);
        ASSERT_EQ(window.findChildren<QDialog*>().size(), 1);
        auto& dialog = dynamic_cast<ZVEffectController&>(*window.findChild<QDialog*>());
        EXPECT_EQ(dialog.settings()["level"], 1);

        dialog.doSetSettings({{"level", 5}});
        confirms ? dialog.ok() : dialog.cancel();
        EXPECT_EQ(step.name(), confirms ? "Gain 5" : "Gain 1");
        EXPECT_EQ(renamed.size(), confirms);
    }
}
