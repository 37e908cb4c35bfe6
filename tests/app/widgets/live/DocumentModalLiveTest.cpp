#include "app/widgets/DocumentModalHelper.h"

#include "support/Testing.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

/// Real input, from the display's side, at a point of the screen.
void xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start("/usr/bin/xdotool", arguments);
    ASSERT_TRUE(tool.waitForFinished(10'000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

void clickAt(QPoint global)
{
    xdotool({"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

QRgb screenPixel(QPoint global)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, global.x(), global.y(), 1, 1)
        .toImage()
        .pixel(0, 0);
}

void useTheDimmedDocument(const QString& appearance)
{
    SCOPED_TRACE(appearance.toStdString());
    QMainWindow window;
    window.setWindowTitle("Document");
    window.resize(640, 420);
    window.move(100, 100);
    window.addToolBar("Tools")->addAction("Tool");
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* button = new QPushButton("Press");
    auto* field = new QLineEdit;
    layout->addWidget(button);
    layout->addWidget(field);
    layout->addStretch();
    window.setCentralWidget(content);
    int presses = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++presses; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    field->setFocus();

    const QPointer helper = new QWidget;
    auto* controls = new QVBoxLayout(helper);
    controls->addWidget(new QLabel("Recording will start when you press Start."));
    auto* name = new QLineEdit;
    auto* start = new QPushButton("Start");
    controls->addWidget(name);
    controls->addWidget(start);
    helper->resize(320, 110);
    std::vector<int> responses;
    QObject::connect(start, &QPushButton::clicked, [&] { endDocumentModalHelper(window, *helper, 1); });

    const QPoint free = window.mapToGlobal(QPoint(window.width() - 20, window.height() - 20));
    const QRgb before = screenPixel(free);
    beginDocumentModalHelper(window, *helper,
                             {.completion = [&](int response) { responses.push_back(response); }});
    ASSERT_TRUE(eventually([&] { return std::abs(qRed(screenPixel(free)) - qRed(before) * 0.8) <= 2; }))
        << "the document is dimmed by a fifth on the screen";
    ASSERT_TRUE(eventually([&] { return name->hasFocus() && window.isActiveWindow(); }));
    const auto* frame = window.findChild<QWidget*>("documentModalFrame");
    ASSERT_TRUE(eventually([&] { return !frame->graphicsEffect()->isEnabled(); })) << "fully shown";
    if (const QByteArray folder = qgetenv("KORVANE_SHOTS"); !folder.isEmpty())
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/modal-" + appearance + ".png");

    clickAt(button->mapToGlobal(button->rect().center()));
    xdotool({"type", "--delay", "20", "hi"});
    ASSERT_TRUE(eventually([&] { return name->text() == "hi"; })) << "keys go to the helper";
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(field->text(), "");

    clickAt(start->mapToGlobal(start->rect().center()));
    ASSERT_TRUE(eventually([&] { return !responses.empty(); }));
    EXPECT_EQ(responses, std::vector{1});
    EXPECT_TRUE(eventually([&] { return screenPixel(free) == before; })) << "the dimming is gone";
    EXPECT_TRUE(eventually([&] { return field->hasFocus(); }));
    clickAt(button->mapToGlobal(button->rect().center()));
    EXPECT_TRUE(eventually([&] { return presses == 1; }));
    delete helper.data();
}

} // namespace

TEST(DocumentModalLive, TheDimmedDocumentIgnoresRealClicksAndKeysAndTheHelperTakesThem)
{
    const QPalette light = QApplication::palette();
    for (const auto& [appearance, palette] :
         {std::pair{"light", light}, {"dark", QPalette(QColor(0x24, 0x29, 0x33))}}) {
        QApplication::setPalette(palette);
        useTheDimmedDocument(appearance);
    }
    QApplication::setPalette(light);
}
