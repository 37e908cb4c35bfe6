#pragma once

#include <QPointer>

#include <utility>

/// A dialog over a window that may close while the dialog runs, and take the dialog with it, as when a
/// close that waited for a save goes ahead. Made on the heap and deleted with this guard, unless the
/// window took it first: check `isGone` after each `exec`, before anything of the dialog or its window
/// is touched. Main thread.
template <typename Dialog>
class DialogOver {
public:
    template <typename... Arguments>
    explicit DialogOver(Arguments&&... arguments)
        : dialog_(new Dialog(std::forward<Arguments>(arguments)...))
    {
    }
    ~DialogOver() { delete dialog_.data(); }
    DialogOver(const DialogOver&) = delete;
    DialogOver& operator=(const DialogOver&) = delete;

    Dialog* operator->() const { return dialog_; }
    Dialog* get() const { return dialog_; }
    bool isGone() const { return !dialog_; }

private:
    QPointer<Dialog> dialog_;
};
