#pragma once

#include "app/document/ZVDocumentController.h"
#include "app/document/ZVSoundDocument.h"
#include "app/window/ZVSoundWindowController.h"
#include "support/Sounds.h"
#include "support/Testing.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

/// Sound documents in their real windows; documents still open are closed at the end.
class SoundWindow : public testing::Test {
protected:
    SoundWindow()
    {
        ZVSoundDocument::setWindowMaker(
            [](ZVSoundDocument& document) { return std::make_unique<ZVSoundWindowController>(document); });
    }
    ~SoundWindow() override
    {
        for (ZVDocument* document : std::vector(ZVDocumentController::sharedInstance().documents()))
            document->close();
        EXPECT_TRUE(eventually([] { return ZVDocumentController::sharedInstance().documents().empty(); }));
    }

    /// A shown window, 1030 wide, over a document of silence that lasts that long.
    ZVSoundWindowController& windowFor(double seconds)
    {
        const Samples silence(std::size_t(seconds * 44100));
        auto& document = ZVSoundDocument::show(std::make_unique<ZVSoundDocument>(Tracks{trackOf({silence})}));
        auto* window = static_cast<ZVSoundWindowController*>(document.window());
        window->resize(1030, 600);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(eventually([&] { return window->width() == 1030; }));
        return *window;
    }
};

/// Opens the toolbar's menu and chooses the entry titled `title`.
inline void chooseFromToolbarMenu(ZVSoundWindowController& window, const QString& title)
{
    QTimer::singleShot(0, [title] {
        ASSERT_TRUE(eventually([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        const auto entries = menu->actions();
        const auto entry = std::ranges::find(entries, title, &QAction::text);
        ASSERT_NE(entry, entries.end());
        (*entry)->trigger();
        menu->close();
    });
    emit window.toolbar()->customContextMenuRequested({10, 10});
}
