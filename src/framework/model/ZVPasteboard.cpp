#include "framework/model/ZVPasteboard.h"

ZVPasteboard& ZVPasteboard::sharedInstance()
{
    // Never destroyed: at exit its temporary files are removed with all others.
    static auto& pasteboard = *new ZVPasteboard;
    return pasteboard;
}
