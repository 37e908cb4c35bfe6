#pragma once

#include "framework/model/SoundData.h"
#include "framework/model/SwapOptions.h"
#include "platform/system/Shared.h"

/// A copied piece of a track.
struct ClipboardContent {
    /// The selected channels, with the margins that the options name.
    SoundData sound;
    SwapOptions options;
    /// The track's `smartEditLength` at the time; the margins are shorter where the clip ended.
    Frame extra = 0;

    /// Exactly what was selected.
    SoundData withoutMargins() const
    {
        return sound.slice(options.marginBefore, sound.length() - options.marginAfter);
    }
};

/// The program's own clipboard, which carries sound between tracks and documents. Any thread.
class ZVPasteboard {
public:
    static ZVPasteboard& sharedInstance();

    std::optional<ClipboardContent> content() const { return content_.get(); }
    bool hasSound() const { return content().has_value(); }

    void setContent(ClipboardContent content) { content_.set(std::move(content)); }
    void clear() { content_.set(std::nullopt); }

private:
    Shared<std::optional<ClipboardContent>> content_;
};
