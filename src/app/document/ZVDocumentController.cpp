#include "app/document/ZVDocumentController.h"

#include "framework/core/Strings.h"
#include "framework/ui/Commands.h"
#include "platform/system/ByteNames.h"
#include "platform/system/UserDefaults.h"

#include <QFileInfo>

namespace {

constexpr auto recentFilesKey = "ZVRecentDocuments";
constexpr int recentFilesKept = 10;

template <typename Predicate>
ZVDocument* findDocument(const std::vector<ZVDocument*>& documents, Predicate wanted)
{
    const auto found = std::ranges::find_if(documents, wanted);
    return found == documents.end() ? nullptr : *found;
}

} // namespace

ZVDocumentController& ZVDocumentController::sharedInstance()
{
    static auto* controller = new ZVDocumentController;
    return *controller;
}

void ZVDocumentController::registerType(ZVDocumentType type)
{
    const auto same = std::ranges::find(types_, type.name, &ZVDocumentType::name);
    if (same != types_.end())
        *same = std::move(type);
    else
        types_.push_back(std::move(type));
}

const ZVDocumentType* ZVDocumentController::typeNamed(const QString& name) const
{
    const auto found = std::ranges::find(types_, name, &ZVDocumentType::name);
    return found == types_.end() ? nullptr : &*found;
}

const ZVDocumentType* ZVDocumentController::typeForFile(const QString& path) const
{
    const auto found = std::ranges::find_if(types_, [&](const ZVDocumentType& type) {
        return type.reads && type.makeForFile && type.reads(path);
    });
    return found == types_.end() ? nullptr : &*found;
}

ZVDocument* ZVDocumentController::makeUntitledDocument(const QString& typeName, bool replaceable)
{
    const ZVDocumentType* type = typeName.isEmpty() ? defaultType() : typeNamed(typeName);
    if (!type || !type->makeUntitled)
        return nullptr;
    makingUntitled_ = true;
    ZVDocument& document = addDocument(type->makeUntitled());
    makingUntitled_ = false;
    // Beside a new one that the person asked for, the first is no longer a mere placeholder.
    replaceable_ = nullptr;
    if (replaceable) {
        replaceable_ = &document;
        // Once touched it is the person's work.
        connect(&document, &ZVDocument::editedChanged, this, [this, &document] {
            if (replaceable_ == &document && document.isDocumentEdited())
                replaceable_ = nullptr;
        });
    }
    document.showWindows();
    return &document;
}

void ZVDocumentController::replaceUntouchedDocument()
{
    ZVDocument* untouched = std::exchange(replaceable_, nullptr);
    if (untouched && !untouched->isClosed() && !untouched->isDocumentEdited()
        && untouched->filePath().isEmpty())
        untouched->close();
}

ZVDocument* ZVDocumentController::openDocument(const QString& path)
{
    if (ZVDocument* open = documentForFile(path)) {
        open->showWindows();
        return open;
    }
    const ZVDocumentType* type = typeForFile(path);
    return type ? &addDocument(type->makeForFile(QFileInfo(path).absoluteFilePath())) : nullptr;
}

void ZVDocumentController::adopt(ZVDocument* document)
{
    if (document->displayName().isEmpty())
        document->setUntitledName(freeUntitledName());
    document->setParent(this);
    documents_.push_back(document);

    // A file counts as opened once it has a window, so that one which cannot be read is not listed.
    const auto noteFile = [=, this] {
        if (document->mainWindow() && !document->filePath().isEmpty())
            noteRecentFile(document->filePath());
    };
    // Only one that could be opened or imported takes the place of the untitled document; New adds.
    const auto replace = [=, this, opened = !makingUntitled_] {
        if (opened && document->mainWindow() && replaceable_)
            replaceUntouchedDocument();
    };
    connect(document, &ZVDocument::mainWindowChanged, this, replace);
    connect(document, &ZVDocument::mainWindowChanged, this, noteFile);
    connect(document, &ZVDocument::nameChanged, this, noteFile);
    connect(document, &ZVDocument::closed, this, [=, this] { remove(document); });
    noteFile();
    replace();
    emit documentAdded(document);
}

void ZVDocumentController::remove(ZVDocument* document)
{
    std::erase(documents_, document);
    document->deleteLater();
    emit documentRemoved();
}

QString ZVDocumentController::freeUntitledName() const
{
    for (int number = 1;; ++number) {
        QString name = number == 1 ? localized("Untitled") : localized("Untitled %d", number);
        if (!findDocument(documents_, [&](const auto* document) { return document->displayName() == name; }))
            return name;
    }
}

ZVDocument* ZVDocumentController::currentDocument() const
{
    const QWidget* front = frontWindow();
    return findDocument(documents_,
                        [=](const auto* document) { return front && document->mainWindow() == front; });
}

ZVDocument* ZVDocumentController::documentForFile(const QString& path) const
{
    // By the bytes, as names that are not UTF-8 may read alike.
    const QByteArray file = realBytesOfPath(path);
    return findDocument(documents_, [&](const auto* document) {
        return !file.isEmpty() && !document->isClosed() && realBytesOfPath(document->filePath()) == file;
    });
}

void ZVDocumentController::closeAllDocuments(const ZVDocument::Completion& completion)
{
    ZVDocument* next = currentDocument();
    if (!next)
        next = findDocument(documents_, [](const auto* document) { return !document->isClosed(); });
    if (!next)
        return completion(true);
    next->requestClose(
        [=, this](bool closed) { closed ? closeAllDocuments(completion) : completion(false); });
}

QStringList ZVDocumentController::recentFiles() const
{
    QStringList files = defaults().value(recentFilesKey).toStringList();
    for (QString& file : files)
        file = pathOfStoredForm(file);
    return files;
}

void ZVDocumentController::clearRecentFiles()
{
    defaults().remove(recentFilesKey);
}

void ZVDocumentController::noteRecentFile(const QString& path)
{
    QStringList files = defaults().value(recentFilesKey).toStringList();
    const QString stored = storedFormOfPath(path);
    files.removeAll(stored);
    files.prepend(stored);
    defaults().setValue(recentFilesKey, QVariant(files.mid(0, recentFilesKept)).toList());
}
