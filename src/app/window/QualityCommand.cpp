// The sound's quality: its rate and channels, which convert every track, and the sample size for saving.

#include "app/document/Quality.h"
#include "app/document/ZVSoundDocument.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVEffectController.h"

namespace {

class SoundQualityDialog final : public ZVEffectController {
public:
    SoundQualityDialog(double rate, int bits, int channels)
        : ZVEffectController(localized("Sound Quality"), {},
                             {{"rate", rate}, {"depth", bits}, {"channels", channels}})
    {
        form().addNumber("rate", "Sample rate",
                         {.minimum = 1000, .maximum = 768000, .decimals = 2, .unit = "Hz"});
        form().addChoice("depth", "Sample size",
                         {{"8 Bit", 8}, {"16 Bit", 16}, {"24 Bit", 24}, {"32 Bit", 32}});
        form().addNumber("channels", "Channels", {.minimum = 1, .maximum = 16});
        form().addNote("A new rate or number of channels converts every track.");
    }
};

} // namespace

void ZVSoundWindowController::registerQualityCommand()
{
    handleCommand(
        this, command::characteristics,
        [this] {
            const TrackPtr track =
                document_.currentTrack() ? document_.currentTrack() : document_.tracks().back();
            presentDialog(
                std::make_unique<SoundQualityDialog>(track->sound().quality().rate, document_.bits(),
                                                     document_.tracks().back()->sound().quality().channels),
                this, [this](SoundQualityDialog& dialog) {
                    const QVariantMap settings = dialog.settings();
                    changeQuality(document_, settings.value("rate").toFloat(),
                                  settings.value("depth").toInt(), settings.value("channels").toInt());
                });
        },
        [this] { return !document_.tracks().empty(); });
}
