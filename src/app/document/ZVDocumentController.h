#pragma once

#include "app/document/ZVDocument.h"
#include "framework/model/ZVSoundQuality.h"

#include <QPointer>

class ZVAudioSource;

/// A kind of document that the controller can make. Each kind registers itself from its plug; the first
/// is the one that New makes.
struct ZVDocumentType {
    /// A key of the string table.
    QString name;
    /// A new, empty document with its window.
    std::function<std::unique_ptr<ZVDocument>()> makeUntitled;
    /// Whether this kind reads the file, by its name or its first bytes.
    std::function<bool(const QString& path)> reads;
    /// Starts reading the file and returns at once. The document shows its window when it has read the
    /// file, or tells why it could not and closes.
    std::function<std::unique_ptr<ZVDocument>(const QString& path)> makeForFile;
    /// Pulls the source into a new document in the background, and shows it when done. May be empty.
    std::function<void(std::shared_ptr<ZVAudioSource> source, ZVSoundQuality quality, const QString& name)>
        documentFromSource;
};

/// Owns the open documents, and knows which is in front and which files were open lately. Main thread.
class ZVDocumentController final : public QObject {
    Q_OBJECT

public:
    static ZVDocumentController& sharedInstance();

    /// Keeps the document until it closes. One without a name becomes "Untitled", "Untitled 2" and so on.
    template <typename Document>
    Document& addDocument(std::unique_ptr<Document> document)
    {
        Document& added = *document;
        adopt(document.release());
        return added;
    }

    /// Later types of the same name take the place of earlier ones.
    void registerType(ZVDocumentType type);
    /// None if no type has that name, or no type is registered.
    const ZVDocumentType* typeNamed(const QString& name) const;
    const ZVDocumentType* defaultType() const { return types_.empty() ? nullptr : &types_.front(); }
    const ZVDocumentType* typeForFile(const QString& path) const;

    /// Makes an untitled document of the type, the default one if the name is empty, and shows it.
    /// None if there is no such type. A replaceable one, as made at start, closes when the first other
    /// document has a window, unless it has been edited or saved before.
    ZVDocument* makeUntitledDocument(const QString& typeName = {}, bool replaceable = false);
    /// Brings the file's document to the front if it is open, and otherwise starts opening it.
    /// None if no type reads the file.
    ZVDocument* openDocument(const QString& path);

    /// In the order of opening, including those that are still being read.
    const std::vector<ZVDocument*>& documents() const { return documents_; }
    /// The front window's, if that has one.
    ZVDocument* currentDocument() const;
    /// Whichever path leads to the file.
    ZVDocument* documentForFile(const QString& path) const;

    /// Closes one document after the other, each with its question; stops at the first that stays open.
    void closeAllDocuments(const ZVDocument::Completion& completion);

    /// The latest first.
    QStringList recentFiles() const;
    void clearRecentFiles();

signals:
    void documentAdded(ZVDocument* document);
    void documentRemoved();

private:
    void adopt(ZVDocument* document);
    void remove(ZVDocument* document);
    QString freeUntitledName() const;
    void noteRecentFile(const QString& path);
    void replaceUntouchedDocument();

    std::vector<ZVDocumentType> types_;
    std::vector<ZVDocument*> documents_;
    QPointer<ZVDocument> replaceable_;
    bool makingUntitled_ = false;
};
