#pragma once

#include "framework/core/ExclusiveAccess.h"

#include <QObject>

#include <deque>
#include <optional>
#include <vector>

/// A document's history, and whether its present state is the saved one. Main thread.
///
/// Whoever changes something registers the inverse, which cannot fail and, when run, registers its own.
class ZVUndoManager final : public QObject {
    Q_OBJECT

public:
    /// Tags and markers can be saved without rewriting the samples.
    enum class Change { Audible, Metadata };

    /// Identifies the document's state at some moment, such as the start of a save.
    struct Checkpoint {
        std::uint64_t state = 0;
        std::uint64_t audibleChanges = 0;
    };

    /// Undo and redo are refused while a task holds the controller's access.
    explicit ZVUndoManager(const ExclusiveAccess* controller = nullptr)
        : controller_(controller)
    {
    }

    /// Outside an `UndoGroup` this is a step of its own. The name is already localized; a step takes the
    /// first one it is given, and keeps it through undo and redo.
    void registerUndo(const QString& name, std::function<void()> inverse, Change change = Change::Audible);

    bool canUndo() const { return !undoSteps_.empty() && isFree(); }
    bool canRedo() const { return !redoSteps_.empty() && isFree(); }
    QString undoActionName() const { return undoSteps_.empty() ? QString() : undoSteps_.back().name; }
    QString redoActionName() const { return redoSteps_.empty() ? QString() : redoSteps_.back().name; }
    /// Throw `ZVError` when refused.
    void undo();
    void redo();

    /// 0 is no limit. Older steps are dropped at once.
    void setLevelsOfUndo(int levels);
    /// Also sets `onlyMetadata`. Whether the document is edited stays as it is.
    void removeAllActions();

    /// Whether no audible change was made, undone or redone since the last save.
    bool onlyMetadata() const { return savedAudibleChanges_ == now_.audibleChanges; }
    void setOnlyMetadata(bool only);

    bool isEdited() const { return savedState_ != now_.state; }
    /// Take one with the snapshot that is to be saved, and hand it to `markSaved` when the file is safe.
    Checkpoint checkpoint() const { return now_; }
    void markSaved(const Checkpoint& saved);
    /// For a change that has no undo: the document counts as edited until it is saved.
    void markEdited();

signals:
    /// The steps, their names or the edited state changed.
    void changed();

private:
    friend class UndoGroup;

    struct Step {
        QString name;
        std::vector<std::function<void()>> inverses;
        /// The state to which the inverses lead.
        std::uint64_t state = 0;
    };

    bool isFree() const { return openGroups_ == 0 && !(controller_ && controller_->beingAccessed()); }
    void beginGroup(const QString& name);
    void endGroup();
    void replay(std::deque<Step>& from, std::deque<Step>& to);
    void dropOldSteps();

    const ExclusiveAccess* controller_;
    std::deque<Step> undoSteps_;
    std::deque<Step> redoSteps_;
    Step openStep_;
    int openGroups_ = 0;
    int levels_ = 0;
    bool replaying_ = false;

    Checkpoint now_;
    std::uint64_t lastState_ = 0;
    std::uint64_t savedState_ = 0;
    std::uint64_t savedAudibleChanges_ = 0;
};

/// Makes all that is registered during its life one step, under the outermost group's name. It must not
/// span a return to the event loop, or the person's other changes would fall into it.
class UndoGroup {
public:
    /// Does nothing without a manager.
    UndoGroup(ZVUndoManager* manager, const QString& name);
    ~UndoGroup();
    Q_DISABLE_COPY_MOVE(UndoGroup)

private:
    ZVUndoManager* manager_;
};
