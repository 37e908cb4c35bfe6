#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class QBoxLayout;

/// The frame that every dialog with OK and Cancel shares. Escape and the close box are Cancel, and
/// each run reports its end once. Main thread.
class ZVGenericModalController : public QDialog {
    Q_OBJECT

public:
    enum class Response { OK = -1000, Cancel = -1001 };
    using Completion = std::function<void(Response)>;

    /// The title is a key of the string table.
    explicit ZVGenericModalController(const QString& title);

    /// Blocks the parent's window and returns at once; that window then owns the dialog. Without a
    /// parent it blocks the whole program, and returns when the dialog has ended.
    void runModalWithParent(QWidget* parent, Completion completion = {});
    bool runModal();
    void runNonmodal(Completion completion = {});

    virtual void ok();
    void cancel();
    bool wasOK() const { return wasOK_; }

    /// Where the controls go, from the top down.
    QBoxLayout& content() const { return *content_; }
    /// The room at the bottom left, beside the two buttons.
    QBoxLayout& accessories() const { return *accessories_; }

    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    void aboutToRun();
    /// The window has closed, and the completion is about to be called.
    void closed();

protected:
    /// Takes what is being typed; false keeps the dialog open.
    virtual bool validateDialog();

private:
    void accept() final { ok(); }
    void reject() final { cancel(); }

    void prepare(Completion completion);
    void closeDialog(bool confirmed);

    QBoxLayout* content_;
    QBoxLayout* accessories_;
    QPushButton* cancelButton_;
    QPushButton* okButton_;
    Completion completion_;
    bool running_ = false;
    bool wasOK_ = false;
};

/// Runs a dialog over a window, hands it to `onOK` if it is confirmed, and disposes of it.
template <typename Dialog, typename OnOK>
void presentDialog(std::unique_ptr<Dialog> owned, QWidget* parent, OnOK onOK)
{
    Dialog* dialog = owned.release();
    dialog->runModalWithParent(parent, [=](ZVGenericModalController::Response) mutable {
        // Even if it throws; and not before, since it may run an event loop of its own.
        const QScopedPointer<Dialog, QScopedPointerDeleteLater> disposal(dialog);
        if (dialog->wasOK())
            onOK(*dialog);
    });
}
