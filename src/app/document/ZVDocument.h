#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <vector>

/// Something with a window that can be saved: its name, its edited mark, the save commands, and the
/// question before unsaved work is closed. `ZVDocumentController` owns it. Main thread.
class ZVDocument : public QObject {
    Q_OBJECT

public:
    enum class SaveOperation {
        Save,
        SaveAs,
        /// Writes a copy; the document keeps its own file and format.
        SaveTo,
    };
    using Completion = std::function<void(bool succeeded)>;

    ZVDocument();
    ~ZVDocument() override;

    /// Absolute; empty until the document has a file.
    const QString& filePath() const { return filePath_; }
    void setFilePath(const QString& path);

    /// The file's name, or else the name that was given for the time being.
    QString displayName() const;
    void setUntitledName(const QString& name);

    virtual bool isDocumentEdited() const = 0;
    /// A recording into the document that runs, or waits to be kept: unsaved work that is not yet in it.
    virtual bool holdsRunningTake() const { return false; }

    /// None until the document has something to show.
    QMainWindow* mainWindow() const { return window_.get(); }
    /// From now on the window bears the document's name, and passes its commands on to the document.
    void setMainWindow(std::unique_ptr<QMainWindow> window);
    void showWindows();

    /// Returns at once. A save that is asked for during another follows it.
    void saveDocument(SaveOperation operation, const Completion& completion = {});
    bool isSaving() const { return saving_; }

    /// Lets a save end, asks about unsaved changes, and closes unless the person cancels or saving fails.
    void requestClose(const Completion& completion = {});
    /// Closes without a question. The document is destroyed once the present event is over.
    void close();
    bool isClosed() const { return closed_; }

signals:
    void nameChanged();
    /// Subclasses send it whenever `isDocumentEdited` may have a new answer.
    void editedChanged();
    void mainWindowChanged();
    /// The document's tasks have ended, and its window is hidden.
    void closed();

private:
    /// Asks for a place unless the operation is `Save`, writes, shows any failure, and calls `completion`
    /// exactly once. `Save` comes only with a file.
    virtual void performSave(SaveOperation operation, Completion completion) = 0;

    /// Reads the file again; the person has agreed.
    virtual void revertToSaved() {}

    /// Stops playing, cancels the document's tasks and waits for them.
    virtual void prepareToClose() {}

    /// Ends a running recording into the document, keeping its take, and calls `then` once the take is
    /// in the document, or has become a document of its own.
    virtual void keepRunningTake(const std::function<void()>& then) { then(); }
    /// Where the question before closing goes: over what the person works in.
    virtual QWidget* questionWindow() const { return window_.get(); }

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void updateTitle();
    void askToRevert();
    void askToSave(const Completion& completion);
    void finishSave(bool succeeded, const Completion& completion);

    QString filePath_;
    QString untitledName_;
    std::unique_ptr<QMainWindow> window_;
    std::vector<std::function<void()>> afterSaving_;
    bool saving_ = false;
    bool asking_ = false;
    bool closed_ = false;
};
