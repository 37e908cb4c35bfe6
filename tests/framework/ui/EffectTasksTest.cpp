#include "framework/ui/EffectTasks.h"
#include "framework/pipeline/CGenericFilter.h"
#include "platform/system/Threads.h"
#include "support/Sounds.h"
#include "support/Testing.h"

namespace {

class Muter final : public CStandardProcessFilter {
public:
    bool ProducesOutput() const override { return producesOutput; }

    bool producesOutput = true;
    Frame framesSeen = 0;

private:
    void ProcessBuffer(AudioBlock block) override
    {
        framesSeen += block.frames();
        std::ranges::fill(block.channel(0), 0.0f);
    }
};

} // namespace

TEST(EffectTasks, AFilterWorksOnWhatWasSelectedWhenItWasAskedFor)
{
    for (const bool producesOutput : {true, false}) {
        SCOPED_TRACE(producesOutput ? "with output" : "without output");
        TestOwner owner;
        const TrackPtr track = owner.own(trackOf({Samples(200'000, 0.5f)}));
        const auto filter = std::make_shared<Muter>();
        filter->producesOutput = producesOutput;

        std::optional<TaskOutcome> outcome;
        track->sound().setSelection({20'000, 140'000});
        applyFilter(filter, track, [&](TaskOutcome ended) { outcome = ended; });
        track->sound().setSelection({170'000, 190'000});
        finishAsyncWork();

        EXPECT_EQ(outcome, TaskOutcome::Completed);
        EXPECT_GE(filter->framesSeen, 120'000);
        const Samples samples = planesOf(track->sound()).at(0);
        EXPECT_EQ(samples.at(80'000), producesOutput ? 0 : 0.5f);
        EXPECT_EQ(samples.at(180'000), 0.5f);
        EXPECT_EQ(owner.undo.canUndo(), producesOutput);
    }
}
