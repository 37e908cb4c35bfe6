#include "app/document/ZVDocument.h"

#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Threads.h"

#include <QCloseEvent>
#include <QFileInfo>

namespace {

void report(const ZVDocument::Completion& completion, bool succeeded)
{
    if (completion)
        completion(succeeded);
}

} // namespace

ZVDocument::ZVDocument()
{
    connect(this, &ZVDocument::nameChanged, this, &ZVDocument::updateTitle);
    connect(this, &ZVDocument::editedChanged, this, &ZVDocument::updateTitle);

    const auto handleSave = [this](const Command& command, SaveOperation operation) {
        handleCommand(
            this, command, [=, this] { saveDocument(operation); }, [this] { return !saving_; });
    };
    handleSave(command::saveDocument, SaveOperation::Save);
    handleSave(command::saveDocumentAs, SaveOperation::SaveAs);
    handleSave(command::saveDocumentTo, SaveOperation::SaveTo);
    handleCommand(
        this, command::revertDocument, [this] { askToRevert(); },
        [this] { return !saving_ && !filePath_.isEmpty() && isDocumentEdited(); });
}

ZVDocument::~ZVDocument() = default;

void ZVDocument::setFilePath(const QString& path)
{
    filePath_ = path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
    emit nameChanged();
}

QString ZVDocument::displayName() const
{
    return filePath_.isEmpty() ? untitledName_ : QFileInfo(filePath_).fileName();
}

void ZVDocument::setUntitledName(const QString& name)
{
    untitledName_ = name;
    emit nameChanged();
}

void ZVDocument::setMainWindow(std::unique_ptr<QMainWindow> window)
{
    window_ = std::move(window);
    if (window_) {
        window_->installEventFilter(this);
        setNextResponder(window_.get(), this);
        updateTitle();
    }
    emit mainWindowChanged();
}

void ZVDocument::showWindows()
{
    if (!window_ || closed_)
        return;
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ZVDocument::updateTitle()
{
    if (!window_)
        return;
    // Qt puts the edited mark at "[*]", and takes a doubled one as those three characters.
    window_->setWindowTitle(displayName().replace("[*]", "[*][*]") + "[*]");
    window_->setWindowModified(isDocumentEdited());
}

bool ZVDocument::event(QEvent* event)
{
    // The window goes first, while all of the document that it looks at is still there.
    if (event->type() == QEvent::DeferredDelete)
        window_.reset();
    return QObject::event(event);
}

bool ZVDocument::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_.get() || event->type() != QEvent::Close || closed_)
        return false;
    event->ignore();
    // Not from within the window's own closing, which the answer may have to repeat.
    inMainAfter(0, this, [this] { requestClose(); });
    return true;
}

void ZVDocument::saveDocument(SaveOperation operation, const Completion& completion)
{
    if (saving_)
        return afterSaving_.push_back([=, this] { saveDocument(operation, completion); });
    if (closed_)
        return report(completion, false);

    if (operation == SaveOperation::Save && filePath_.isEmpty())
        operation = SaveOperation::SaveAs;
    saving_ = true;
    try {
        performSave(operation, [=, this](bool succeeded) { finishSave(succeeded, completion); });
    } catch (...) {
        finishSave(false, completion);
        throw;
    }
}

void ZVDocument::finishSave(bool succeeded, const Completion& completion)
{
    saving_ = false;
    emit editedChanged();
    report(completion, succeeded);
    for (const auto& next : std::exchange(afterSaving_, {}))
        next();
}

void ZVDocument::askToRevert()
{
    const AlertInfo question{
        .mainMessage = localized("Do you want to revert to the saved version of '%@'?", displayName()),
        .secondaryMessage = localized("The changes made since then will be lost."),
        .mainButton = localized("Revert"),
        .secondaryButton = localized("Cancel"),
    };
    ZVErrorPresenter::showInfo(question, window_.get(), [this](AlertButton answer) {
        if (answer == AlertButton::Main && !closed_)
            revertToSaved();
    });
}

void ZVDocument::requestClose(const Completion& completion)
{
    if (saving_)
        return afterSaving_.push_back([=, this] { requestClose(completion); });
    if (asking_) {
        showWindows();
        return report(completion, false);
    }
    if (!closed_ && window_ && (isDocumentEdited() || holdsRunningTake()))
        return askToSave(completion);
    close();
    report(completion, true);
}

void ZVDocument::askToSave(const Completion& completion)
{
    const AlertInfo question{
        .mainMessage = localized("Do you want to save the changes made to '%@'?", displayName()),
        .secondaryMessage = localized("Your changes will be lost if you don't save them."),
        .mainButton = localized(filePath_.isEmpty() ? "Save..." : "Save"),
        .secondaryButton = localized("Cancel"),
        .tertiaryButton = localized("Don't Save"),
    };
    asking_ = true;
    showWindows();
    ZVErrorPresenter::showInfo(question, questionWindow(), [=, this](AlertButton answer) {
        asking_ = false;
        if (answer == AlertButton::Main) {
            // The person may have gone on editing during the save, so the question may be due again.
            keepRunningTake([=, this] {
                saveDocument(SaveOperation::Save, [=, this](bool saved) {
                    saved ? requestClose(completion) : report(completion, false);
                });
            });
            return;
        }
        if (answer == AlertButton::Tertiary)
            close();
        report(completion, answer == AlertButton::Tertiary);
    });
}

void ZVDocument::close()
{
    if (std::exchange(closed_, true))
        return;
    if (window_)
        window_->close();
    prepareToClose();
    emit closed();
}
