#include "framework/formats/ZVSoundFormatReader.h"

#include <algorithm>

Frame statedBeyond(Frame stated, const Tracks& tracks)
{
    Frame held = 0;
    for (const TrackPtr& track : tracks)
        held = std::max(held, track->sound().length());
    return stated > held ? stated : -1;
}
