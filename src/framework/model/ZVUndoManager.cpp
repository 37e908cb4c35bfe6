#include "framework/model/ZVUndoManager.h"

#include "framework/core/Strings.h"

#include <QScopedValueRollback>

void ZVUndoManager::registerUndo(const QString& name, std::function<void()> inverse, Change change)
{
    const UndoGroup group(this, name);
    openStep_.inverses.push_back(std::move(inverse));
    if (change == Change::Audible)
        ++now_.audibleChanges;
}

void ZVUndoManager::beginGroup(const QString& name)
{
    ++openGroups_;
    if (openStep_.name.isEmpty())
        openStep_.name = name;
}

void ZVUndoManager::endGroup()
{
    if (--openGroups_ > 0 || replaying_)
        return;
    Step step = std::exchange(openStep_, {});
    if (step.inverses.empty())
        return;

    step.state = std::exchange(now_.state, ++lastState_);
    undoSteps_.push_back(std::move(step));
    redoSteps_.clear();
    dropOldSteps();
    emit changed();
}

void ZVUndoManager::undo()
{
    replay(undoSteps_, redoSteps_);
}

void ZVUndoManager::redo()
{
    replay(redoSteps_, undoSteps_);
}

void ZVUndoManager::replay(std::deque<Step>& from, std::deque<Step>& to)
{
    if (!isFree())
        throw ZVError(localized("Forbidden operation"));
    if (from.empty())
        return;

    const Step step = std::move(from.back());
    from.pop_back();
    {
        const QScopedValueRollback replaying(replaying_, true);
        const UndoGroup group(this, {});
        for (auto inverse = step.inverses.rbegin(); inverse != step.inverses.rend(); ++inverse)
            (*inverse)();
    }
    to.push_back({step.name, std::exchange(openStep_, {}).inverses, std::exchange(now_.state, step.state)});
    dropOldSteps();
    emit changed();
}

void ZVUndoManager::setLevelsOfUndo(int levels)
{
    levels_ = levels;
    dropOldSteps();
    emit changed();
}

void ZVUndoManager::dropOldSteps()
{
    while (levels_ > 0 && std::ssize(undoSteps_) > levels_)
        undoSteps_.pop_front();
}

void ZVUndoManager::removeAllActions()
{
    undoSteps_.clear();
    redoSteps_.clear();
    setOnlyMetadata(true);
    emit changed();
}

void ZVUndoManager::setOnlyMetadata(bool only)
{
    // Counted as a change, so that a save which is already under way does not set the flag again.
    ++now_.audibleChanges;
    if (only)
        savedAudibleChanges_ = now_.audibleChanges;
}

void ZVUndoManager::markSaved(const Checkpoint& saved)
{
    savedState_ = saved.state;
    savedAudibleChanges_ = saved.audibleChanges;
    emit changed();
}

void ZVUndoManager::markEdited()
{
    // No step can take the change back, so none leads to a state that was seen before.
    now_.state = ++lastState_;
    for (auto* steps : {&undoSteps_, &redoSteps_}) {
        for (Step& step : *steps)
            step.state = ++lastState_;
    }
    emit changed();
}

UndoGroup::UndoGroup(ZVUndoManager* manager, const QString& name)
    : manager_(manager)
{
    if (manager_)
        manager_->beginGroup(name);
}

UndoGroup::~UndoGroup()
{
    if (manager_)
        manager_->endGroup();
}
