// The sound's quality: its rate and channels, which convert every track, and the sample size for saving;
// and the search for its loudest or clipped samples.

#include "app/document/Clipping.h"
#include "app/document/Quality.h"
#include "app/document/TrackStructure.h"
#include "app/document/ZVSoundDocument.h"
#include "app/window/ZVSoundWindowController.h"
#include "framework/core/Strings.h"
#include "framework/tasks/RunTask.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/ZVEffectController.h"
#include "framework/ui/ZVErrorPresenter.h"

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
        [this] { return !document_.tracks().empty() && !document_.isSavingNow(); });
}

void ZVSoundWindowController::registerFindMaxCommand()
{
    handleCommand(
        this, command::findMax,
        [this] {
            const TrackPtr track = document_.currentTrack();
            if (!track)
                return;
            // A snapshot: the search holds no access, and edits meanwhile do not disturb it.
            const SoundData sound = track->sound().data();
            const ZVSoundSelection selection = track->sound().selection();
            const bool maximum = !selection.isEmpty();
            if (!maximum && selection.start() >= sound.length() - 1) {
                ZVErrorPresenter::showMessage(localized("No clipped sample was found!"), {}, this);
                return;
            }
            auto found = std::make_shared<std::optional<Frame>>();
            runTask(
                localized(maximum ? "Find maximum" : "Find next clipped sample"), this,
                [=](ZVProcessing& task) {
                    task.setCanCancel(true);
                    *found = findLoudest(sound, selection,
                                         [&task](double done) { return task.progressTask(float(done)); });
                    task.throwIfCancelled();
                },
                [this, track, found](TaskOutcome outcome) {
                    if (outcome != TaskOutcome::Completed)
                        return;
                    if (!*found) {
                        ZVErrorPresenter::showMessage(localized("No clipped sample was found!"), {}, this);
                        return;
                    }
                    // The track that was searched, even if another has become current meanwhile.
                    const Frame position = std::min(**found, track->sound().length());
                    track->sound().setSelection(ZVSoundSelection::caret(position));
                    scrollTo(std::max(double(position + track->offset()) - viewWidth() * zoom_ / 2, 0.0));
                });
        },
        [this] {
            const TrackPtr track = document_.currentTrack();
            const bool range = track && !track->sound().selection().isEmpty();
            return CommandState(track && track->sound().length() > 0)
                .titled(localized(range ? "Find Maximum" : "Find Next Clipped Sample"));
        });
}
