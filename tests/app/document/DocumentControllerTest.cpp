#include "app/document/ZVDocumentController.h"

#include "framework/ui/CommandTable.h"
#include "platform/system/ByteNames.h"
#include "platform/system/UserDefaults.h"
#include "support/AlertAnswerer.h"
#include "support/Files.h"
#include "support/Testing.h"

#include <QPointer>
#include <QTemporaryDir>

namespace {

/// Saves by noting where, at once or when told.
class FakeDocument final : public ZVDocument {
public:
    bool edited = false;
    bool savesSucceed = true;
    std::vector<SaveOperation> saves;

    bool isDocumentEdited() const override { return edited; }
    void markEdited(bool value)
    {
        edited = value;
        emit editedChanged();
    }

private:
    void performSave(SaveOperation operation, Completion completion) override
    {
        saves.push_back(operation);
        if (savesSucceed && operation != SaveOperation::SaveTo)
            markEdited(false);
        completion(savesSucceed);
    }
};

std::unique_ptr<FakeDocument> withWindow(std::unique_ptr<FakeDocument> document)
{
    document->setMainWindow(std::make_unique<QMainWindow>());
    return document;
}

class DocumentControllerTest : public testing::Test {
protected:
    DocumentControllerTest()
    {
        controller.registerType({
            .name = "Sound",
            .makeUntitled = [] { return withWindow(std::make_unique<FakeDocument>()); },
            .reads = [](const QString& path) { return path.endsWith(".wav"); },
            .makeForFile =
                [this](const QString& path) {
                    ++filesRead;
                    auto document = withWindow(std::make_unique<FakeDocument>());
                    document->setFilePath(path);
                    return document;
                },
        });
    }

    ~DocumentControllerTest() override
    {
        for (ZVDocument* document : controller.documents())
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QString touch(const QString& name) const
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

    FakeDocument& untitled() { return *static_cast<FakeDocument*>(controller.makeUntitledDocument()); }

    ZVDocumentController& controller = ZVDocumentController::sharedInstance();
    BytesFolder folder;
    int filesRead = 0;
};

TEST_F(DocumentControllerTest, UntitledDocumentsTakeTheFirstFreeName)
{
    FakeDocument& first = untitled();
    FakeDocument& second = untitled();
    EXPECT_EQ(first.displayName(), "Untitled");
    EXPECT_EQ(second.displayName(), "Untitled 2");
    EXPECT_EQ(second.mainWindow()->windowTitle(), "Untitled 2[*]");

    first.close();
    EXPECT_EQ(untitled().displayName(), "Untitled");
    EXPECT_EQ(controller.makeUntitledDocument("Batch Processor"), nullptr);
}

TEST_F(DocumentControllerTest, TheUntouchedUntitledDocumentOfTheStartGivesWayToTheFirstOpened)
{
    enum class Next { open, import, makeNew, editThenOpen, saveThenOpen };
    const struct {
        Next next;
        bool replaced;
    } cases[] = {
        {Next::open, true},          {Next::import, true},        {Next::makeNew, false},
        {Next::editThenOpen, false}, {Next::saveThenOpen, false},
    };
    const auto open = [&] {
        return std::ranges::count_if(controller.documents(),
                                     [](auto* document) { return !document->isClosed(); });
    };
    for (const auto& [next, replaced] : cases) {
        SCOPED_TRACE(testing::Message() << "next step " << int(next));
        auto& start = *static_cast<FakeDocument*>(controller.makeUntitledDocument({}, true));
        EXPECT_EQ(controller.openDocument(touch("notes.txt")), nullptr);
        switch (next) {
        case Next::open: controller.openDocument(touch("a.wav")); break;
        case Next::import: controller.addDocument(withWindow(std::make_unique<FakeDocument>())); break;
        case Next::makeNew: untitled(); break;
        case Next::editThenOpen:
            start.markEdited(true);
            start.markEdited(false);
            controller.openDocument(touch("a.wav"));
            break;
        case Next::saveThenOpen:
            start.setFilePath(touch("kept.wav"));
            controller.openDocument(touch("a.wav"));
            break;
        }
        EXPECT_EQ(start.isClosed(), replaced) << int(next);
        EXPECT_EQ(open(), replaced ? 1 : 2) << int(next);

        controller.openDocument(touch("b.wav"));
        EXPECT_EQ(open(), replaced ? 2 : 3) << "only the first takes its place";
        for (ZVDocument* document : std::vector(controller.documents()))
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DocumentControllerTest, AFileIsOpenedOnceWhicheverPathLeadsToIt)
{
    const QString path = touch("a.wav");
    ZVDocument* document = controller.openDocument(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(controller.openDocument(folder.path() + "/./a.wav"), document);
    EXPECT_EQ(filesRead, 1);
    EXPECT_EQ(controller.recentFiles().value(0), QFileInfo(path).absoluteFilePath());

    EXPECT_EQ(controller.openDocument(touch("notes.txt")), nullptr);
    EXPECT_EQ(controller.documents().size(), 1);
}

TEST_F(DocumentControllerTest, FilesWhoseNamesAreNotUtf8AreOpenedApartAndRememberedByTheirBytes)
{
    const QByteArray place = QFile::encodeName(folder.path());
    const QString first = pathForBytes(place + "/\x81.wav");
    const QString second = pathForBytes(place + "/\x8d.wav");
    writeFile(first, "");
    writeFile(second, "");
    controller.clearRecentFiles();

    ZVDocument* document = controller.openDocument(first);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->mainWindow()->windowTitle(), QString::fromUtf8("\uFFFD.wav[*]"));
    EXPECT_EQ(controller.openDocument(pathForBytes(place + "/\x81.wav")), document);
    EXPECT_NE(controller.openDocument(second), document) << "they only read alike";
    EXPECT_EQ(filesRead, 2);

    const QStringList stored = defaults().value("ZVRecentDocuments").toStringList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[1].startsWith("file://" + folder.path())) << stored[1].toStdString();
    EXPECT_EQ(bytesOfPath(controller.recentFiles().value(1)), place + "/\x81.wav");
}

TEST_F(DocumentControllerTest, TheEditedMarkFollowsTheDocument)
{
    FakeDocument& document = untitled();
    document.markEdited(true);
    EXPECT_TRUE(document.mainWindow()->isWindowModified());

    document.setFilePath(touch("named.wav"));
    ASSERT_TRUE(performCommand(command::saveDocument, document.mainWindow()));
    EXPECT_FALSE(document.mainWindow()->isWindowModified());
    EXPECT_EQ(document.mainWindow()->windowTitle(), "named.wav[*]");
}

TEST_F(DocumentControllerTest, SaveWithoutAFileAsksForOne)
{
    FakeDocument& document = untitled();
    document.saveDocument(ZVDocument::SaveOperation::Save);
    document.setFilePath(touch("b.wav"));
    document.saveDocument(ZVDocument::SaveOperation::Save);
    document.saveDocument(ZVDocument::SaveOperation::SaveTo);
    using Op = ZVDocument::SaveOperation;
    EXPECT_THAT(document.saves, testing::ElementsAre(Op::SaveAs, Op::Save, Op::SaveTo));
}

TEST_F(DocumentControllerTest, ClosingAnEditedDocumentAsksFirst)
{
    const struct {
        QString button;
        bool saves;
        bool savesSucceed;
        bool closes;
    } cases[] = {
        {"Cancel", false, true, false},
        {"Don't Save", false, true, true},
        {"Save", true, true, true},
        {"Save", true, false, false},
    };
    for (const auto& [button, saves, savesSucceed, closes] : cases) {
        SCOPED_TRACE(button.toStdString());
        FakeDocument& document = untitled();
        document.setFilePath(touch("c.wav"));
        document.markEdited(true);
        document.savesSucceed = savesSucceed;
        const AlertAnswerer person({button});
        // A closed document goes once the present event is over, so it is read in the answer.
        const QPointer alive(&document);
        std::optional<bool> closed;
        bool wasClosed = false;
        std::size_t saveCount = 0;
        document.requestClose([&](bool answer) {
            closed = answer;
            wasClosed = document.isClosed();
            saveCount = document.saves.size();
        });
        ASSERT_TRUE(eventually([&] { return closed.has_value(); })) << button.toStdString();
        EXPECT_EQ(*closed, closes) << button.toStdString();
        EXPECT_EQ(wasClosed, closes) << button.toStdString();
        EXPECT_EQ(saveCount, saves ? 1U : 0U) << button.toStdString();
        ASSERT_EQ(person.alerts().size(), 1U);
        EXPECT_EQ(person.alerts()[0].message, "Do you want to save the changes made to 'c.wav'?");
        if (alive)
            alive->close();
    }
}

TEST_F(DocumentControllerTest, QuittingStopsAtTheFirstDocumentThatStaysOpen)
{
    FakeDocument& kept = untitled();
    kept.markEdited(true);
    untitled();
    const AlertAnswerer person({"Cancel"});
    std::optional<bool> allClosed;
    controller.closeAllDocuments([&](bool answer) { allClosed = answer; });
    ASSERT_TRUE(eventually([&] { return allClosed.has_value(); }));
    EXPECT_FALSE(*allClosed);
    EXPECT_FALSE(kept.isClosed());
}

} // namespace
