#pragma once

#include "app/document/ZVDocument.h"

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

    std::vector<ZVDocument*> documents_;
};
