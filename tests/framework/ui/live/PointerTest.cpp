#include "framework/ui/Buttons.h"
#include "framework/ui/SettingsForm.h"
#include "framework/ui/ZVFormatController.h"
#include "framework/ui/ZVGenericArrayController.h"
#include "support/Hand.h"
#include "support/Testing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

// The person's own pointer and keys, through the display server, where synthetic events would skip
// what the window system does: dragging, hovering, focus.

namespace {

using Rows = ZVGenericArrayController::Rows;

QVariantList named(const QString& letters)
{
    QVariantList entries;
    for (const QChar letter : letters)
        entries << QVariantMap{{"name", QString(letter)}, {"value", letter.unicode()}};
    return entries;
}

QString names(const QVariantList& entries)
{
    QStringList found;
    for (const QVariant& entry : entries)
        found << entry.toMap().value("name").toString();
    return found.join(',');
}

} // namespace

TEST(Pointer, DraggingARowDropsItIntoTheGapBelowThePointer)
{
    ZVTableView table;
    ZVPresetsArrayController list(&table);
    list.setObjects(named("abcde"));
    table.resize(240, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));

    // From the middle of "a" to the boundary between "c" and "d", in steps, as a hand does.
    const QRect first = table.visualRect(list.index(0));
    const QPoint start = table.viewport()->mapToGlobal(first.center());
    const QPoint end = table.viewport()->mapToGlobal(table.visualRect(list.index(3)).topLeft())
                       + QPoint(first.width() / 2, 2);
    Hand hand;
    hand.then(pointerTo(start)).then({"mousedown", "1"}, [] { return QApplication::mouseButtons() != 0; });
    for (int step = 1; step <= 12; ++step)
        hand.then(pointerTo(start + (end - start) * step / 12));
    hand.then({"mouseup", "1"});

    ASSERT_TRUE(eventually([&] { return hand.isDone() && names(list.objects()) == "b,c,a,d,e"; }))
        << qPrintable(names(list.objects()));
    EXPECT_EQ(list.selectedRows(), Rows{2});
}

TEST(Pointer, AFormatWindowKeepsWhatWasTypedWhenItIsCancelled)
{
    ZVFormatController dialog("Format");
    auto* mode = dialog.form().addChoice("vbrMode", "Mode", {{"Constant", 0}, {"Variable", 1}});
    auto* arguments = dialog.form().addText("arguments", "Arguments");

    QVariantMap prefs{{"ZVVbrmode", 1}};
    Hand hand;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(mode->currentText(), "Variable");
        // Typing before the window manager has given the dialog the focus would go nowhere.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        arguments->setFocus();
        hand.then({"type", "vbr 2"}, [&] { return arguments->text() == "vbr 2"; }).then({"key", "Escape"});
    });
    EXPECT_EQ(dialog.runModalForPrefs(prefs), ZVGenericModalController::Response::Cancel);
    EXPECT_EQ(prefs, (QVariantMap{{"ZVVbrmode", 1}, {"ZVArguments", "vbr 2"}}));
}

TEST(Pointer, AHoverButtonActsOnlyWhenReleasedOverIt)
{
    QWidget window;
    auto* button = new ZVHoverButton("trash", "Delete", &window);
    button->move(20, 20);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });

    const QPoint inside = button->mapToGlobal(button->rect().center());
    Hand hand;
    hand.then(pointerTo(inside), [&] { return button->underMouse(); })
        .then({"mousedown", "1"}, [&] { return button->isDown(); })
        .then(pointerTo(inside + QPoint(120, 0)), [&] { return !button->isDown(); })
        .then({"mouseup", "1"}, [] { return QApplication::mouseButtons() == 0; })
        .then(pointerTo(inside), [&] { return button->underMouse(); });
    ASSERT_TRUE(eventually([&] { return hand.isDone() && button->underMouse(); }));
    EXPECT_EQ(clicks, 0);

    hand.then({"click", "1"});
    EXPECT_TRUE(eventually([&] { return clicks == 1; }));
}
