#include "app/document/ZVSoundSaveController.h"

#include "SoundDocumentFixture.h"
#include "framework/core/Strings.h"
#include "platform/system/StandardFolders.h"

#include <QComboBox>
#include <QDir>
#include <QScopeGuard>

namespace {

QByteArray fileStart(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
}

TEST_F(SoundDocument, ASavePanelWhoseWindowGoesMeanwhileChoosesNothing)
{
    // As when a close that waited for a save goes ahead while another panel is open.
    auto* window = new QMainWindow;
    inSavePanel([window](QFileDialog&) { delete window; });
    EXPECT_FALSE(runSavePanel(window, "Export", {}, nullptr, {}, folder.path(), "sound"));
}

TEST_F(SoundDocument, ASavePanelWithoutAFolderBeginsInTheSoundsFolderNotWhereTheProgramStarted)
{
    const QString started = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(started); });
    QDir::setCurrent(folder.path());
    QString shown;
    inSavePanel([&](QFileDialog& panel) {
        shown = panel.directory().absolutePath();
        panel.reject();
    });
    EXPECT_FALSE(runSavePanel(nullptr, "Save", {}, nullptr, {}, {}, "sound"));
    EXPECT_EQ(shown, QDir(soundsFolder()).absolutePath());
}

TEST_F(SoundDocument, SaveAsTakesTheFormatOfTheTypedNameAndACancelledPanelForgetsItsChoice)
{
    const QString wave = waveWith("tone.wav");
    ZVSoundDocument& document = ZVSoundDocument::openFile(wave);
    ASSERT_TRUE(eventually([&] { return document.isReady(); }));

    // The AIFF chosen in a cancelled panel does not reach the next plain save.
    inSavePanel([](QFileDialog& panel) {
        const auto boxes = panel.findChildren<QComboBox*>();
        QComboBox* formats = *std::ranges::find(boxes, localized("Format"), &QComboBox::accessibleName);
        formats->setCurrentIndex(formats->findText("AIFF", Qt::MatchStartsWith));
        emit formats->activated(formats->currentIndex());
        panel.reject();
    });
    bool done = false;
    document.saveDocument(ZVDocument::SaveOperation::SaveAs, [&](bool) { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    done = false;
    document.saveDocument(ZVDocument::SaveOperation::Save, [&](bool) { done = true; });
    ASSERT_TRUE(eventually([&] { return done; }));
    EXPECT_EQ(fileStart(wave), "RIFF");

    // A name with a known extension chooses that format.
    const QString aiff = folder.filePath("tone.aiff");
    ASSERT_TRUE(saveAsInPanel(document, aiff));
    EXPECT_EQ(fileStart(aiff), "FORM");
    EXPECT_EQ(document.filePath(), aiff);
}

} // namespace
