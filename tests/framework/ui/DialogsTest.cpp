#include "framework/ui/ZVEditPresetsController.h"
#include "framework/ui/ZVEffectController.h"
#include "framework/ui/ZVFormatController.h"

#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Testing.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSlider>

using Response = ZVGenericModalController::Response;
using testing::ElementsAre;

namespace {

constexpr auto storeName = "TestSettings";

QVariantMap level(double value)
{
    return {{"level", value}};
}

QVariant preset(const QString& name, double value)
{
    return QVariantMap{{"name", name}, {"value", level(value)}};
}

void typeInto(QWidget* field, const QString& text)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

class LevelDialog final : public ZVEffectController {
public:
    LevelDialog()
        : ZVEffectController("Level", storeName, level(1))
    {
        form().addNumber(
            "level", "Level",
            {.minimum = 1, .maximum = 100, .decimals = 1, .slider = NumberStyle::Slider::Linear});
    }

    QVariantList factorySettings() const override { return {preset("Soft", 10), preset("Loud", 90.125)}; }

    QDoubleSpinBox* field() const { return findChild<QDoubleSpinBox*>(); }
    QPushButton* presets() const { return findChild<QPushButton*>("presets"); }

    QStringList menu() const
    {
        QStringList titles;
        for (const QAction* item : presets()->menu()->actions())
            titles << item->text();
        return titles;
    }

    void choose(const QString& title)
    {
        presets()->menu()->actions().at(menu().indexOf(title))->trigger();
        QCoreApplication::processEvents();
    }

    int updates = 0;

private:
    void updateSettings() override { ++updates; }
};

class Presets : public testing::Test {
protected:
    void SetUp() override
    {
        defaults().removeAll();
        dialog.runNonmodal();
    }

    LevelDialog dialog;
};

} // namespace

TEST(Dialogs, EveryWayOutIsReportedOnce)
{
    const struct {
        const char* way;
        std::function<void(ZVGenericModalController&)> leave;
        Response response;
    } cases[] = {
        {"OK", [](auto& dialog) { dialog.okButton()->click(); }, Response::OK},
        {"Return", [](auto& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); }, Response::OK},
        {"Cancel", [](auto& dialog) { dialog.cancelButton()->click(); }, Response::Cancel},
        {"Escape", [](auto& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }, Response::Cancel},
        {"close box", [](auto& dialog) { dialog.close(); }, Response::Cancel},
    };
    QWidget window;
    window.show();
    ZVGenericModalController dialog("Dialog");

    for (const auto& [way, leave, response] : cases) {
        SCOPED_TRACE(way);
        std::vector<Response> reported;
        dialog.runModalWithParent(&window, [&](Response end) { reported.push_back(end); });
        EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
        leave(dialog);
        EXPECT_THAT(reported, ElementsAre(response)) << way;
        EXPECT_EQ(dialog.wasOK(), response == Response::OK) << way;
        EXPECT_FALSE(dialog.isVisible()) << way;
    }
}

TEST(Dialogs, TabEndsWithTheBottomRowFromLeftToRight)
{
    ZVGenericModalController dialog("Dialog");
    const auto add = [](QLayout& place, QWidget* widget) {
        widget->setObjectName(widget->metaObject()->className());
        place.addWidget(widget);
    };
    add(dialog.content(), new QLineEdit);
    add(dialog.accessories(), new QPushButton("Preview"));
    add(dialog.accessories(), new QCheckBox("Bypass"));
    add(dialog.content(), new QComboBox);
    dialog.cancelButton()->setObjectName("Cancel");
    dialog.okButton()->setObjectName("OK");
    dialog.runNonmodal();

    QStringList order;
    QWidget* first = dialog.findChild<QLineEdit*>();
    for (QWidget* widget = first; order.size() < 7; widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
    }
    EXPECT_EQ(order.takeLast(), "QLineEdit");
    EXPECT_THAT(order, ElementsAre("QLineEdit", "QComboBox", "QPushButton", "QCheckBox", "Cancel", "OK"));
    dialog.cancel();
}

TEST(Dialogs, FormatControlsEditPrefixedKeysEvenWhenCancelled)
{
    ZVFormatController dialog("Format");
    auto* mode = dialog.form().addChoice("vbrMode", "Mode", {{"Constant", 0}, {"Variable", 1}});
    auto* arguments = dialog.form().addText("arguments", "Arguments");

    QTimer::singleShot(0, [&] {
        EXPECT_EQ(mode->currentText(), "Constant");
        QTest::keyClick(mode, Qt::Key_Down);
        QTest::keyClick(arguments, Qt::Key_Backspace);
        dialog.close();
    });
    QVariantMap prefs{{"ZVVbrmode", 0.0}, {"ZVArguments", "x"}};
    EXPECT_EQ(dialog.runModalForPrefs(prefs), Response::Cancel);
    EXPECT_EQ(prefs, (QVariantMap{{"ZVVbrmode", 1}}));
}

TEST_F(Presets, TypedNumbersAreTakenOnOKAndNonsenseKeepsTheDialogOpen)
{
    typeInto(dialog.field(), "0");
    dialog.ok();
    QTest::keyClick(dialog.field(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());

    typeInto(dialog.field(), "42");
    dialog.ok();
    EXPECT_TRUE(dialog.wasOK());
    EXPECT_EQ(dialog.settings(), level(42));
}

TEST_F(Presets, EachChangeUpdatesOnceAndShowingAValueNeverRoundsIt)
{
    EXPECT_EQ(dialog.presets()->text(), "Soft");
    EXPECT_EQ(dialog.updates, 1);

    dialog.findChild<QSlider*>()->triggerAction(QSlider::SliderToMaximum);
    EXPECT_EQ(dialog.settings(), level(100));
    EXPECT_EQ(dialog.updates, 2);

    const AlertAnswerer person({"No"});
    dialog.choose("Loud");
    dialog.ok();
    EXPECT_EQ(dialog.settings(), level(90.125));
    EXPECT_EQ(dialog.updates, 3);
}

TEST_F(Presets, LeavingAChangedPresetAsksWhetherToSaveIt)
{
    const AlertAnswerer person({"Cancel", "Yes"});
    dialog.field()->setValue(20);

    dialog.choose("Loud");
    EXPECT_THAT(person.messages(),
                ElementsAre("Do you wish to save the changes made to the preset 'Soft' ?"));
    EXPECT_EQ(dialog.presets()->text(), "Soft");
    EXPECT_EQ(dialog.settings(), level(20));

    dialog.choose("Loud");
    dialog.choose("Soft");
    EXPECT_EQ(person.alerts().size(), 2u);
    EXPECT_EQ(dialog.settings(), level(20));
}

TEST_F(Presets, SavedPresetsAndTheLastSettingsComeBack)
{
    dialog.field()->setValue(33);
    dialog.choose("Save Preset...");
    auto* name = QApplication::activePopupWidget()->findChild<QLineEdit*>();
    QTest::keyClicks(name, "Mine");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(dialog.presets()->text(), "Mine");
    EXPECT_TRUE(dialog.isVisible());
    dialog.field()->setValue(34);
    dialog.cancel();

    LevelDialog next;
    next.runNonmodal();
    EXPECT_EQ(next.settings(), level(34));
    EXPECT_EQ(next.presets()->text(), "Not a Preset");
    EXPECT_THAT(next.menu(), ElementsAre("Soft", "Loud", "Mine", "", "Save Preset...", "Edit Presets...",
                                         "Revert to Defaults..."));
}

TEST_F(Presets, EditingStoresTheListAndRevertingNeedsAYes)
{
    dialog.choose("Edit Presets...");
    auto* editor = dialog.findChild<ZVGenericModalController*>();
    auto* table = editor->findChild<QAbstractItemView*>();
    table->setCurrentIndex(table->model()->index(0, 0));
    for (QPushButton* button : editor->findChildren<QPushButton*>()) {
        if (button->text() == "Delete")
            button->click();
    }
    editor->ok();
    EXPECT_EQ(defaults().value(storeName), QVariantList{preset("Loud", 90.125)});
    EXPECT_EQ(dialog.presets()->text(), "Not a Preset");

    const AlertAnswerer person({"No", "Yes"});
    dialog.choose("Revert to Defaults...");
    EXPECT_FALSE(dialog.menu().contains("Soft"));
    dialog.choose("Revert to Defaults...");
    EXPECT_EQ(defaults().value(storeName), dialog.factorySettings());
}
