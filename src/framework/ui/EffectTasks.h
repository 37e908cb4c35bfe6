#pragma once

#include "framework/model/ApplyToTrack.h"
#include "framework/tasks/RunTask.h"

class CGenericFilter;

// Each of these starts a task over the track's window and returns. The task works on what is selected
// now, or on the clip around the caret, wherever the selection goes while it waits. Main thread.

void applyToTrack(const QString& effectName, EffectFactory makeEffect, const TrackPtr& track,
                  TaskCompletion completion = {});

void applyToTrack(const std::shared_ptr<ZVBasicAudioTransformer>& transformer, const TrackPtr& track,
                  TaskCompletion completion = {});

/// A filter that produces no output only gets to see the sound, and the track stays as it is.
void applyFilter(const std::shared_ptr<CGenericFilter>& filter, const TrackPtr& track,
                 TaskCompletion completion = {});
