#include "platform/system/ChildProcess.h"
#include "support/Testing.h"

#include <csignal>

namespace {

ChildProcess shell(const QString& script, std::function<void()> whileWaiting = {})
{
    return ChildProcess({.program = findTool("sh"),
                         .arguments = {"-c", script},
                         .pipeInput = true,
                         .pipeOutput = true,
                         .whileWaiting = std::move(whileWaiting)});
}

} // namespace

TEST(ChildProcess, StreamsBothWaysPastAFloodOfErrors)
{
    auto tool = shell("echo first >&2; head -c 3000000 /dev/zero >&2; cat; echo last >&2; exit 3");
    const QByteArray input = QByteArray("0123456").repeated(500'000);
    std::jthread feeder([&] {
        EXPECT_TRUE(tool.write(input.data(), input.size()));
        tool.closeInput();
    });
    EXPECT_TRUE(tool.readAll() == input);
    feeder.join();

    EXPECT_EQ(tool.wait(), 3);
    const QString errors = tool.errorText();
    EXPECT_TRUE(errors.startsWith("first") && errors.endsWith("last\n"));
    EXPECT_LT(errors.size(), 300'000);
}

TEST(ChildProcess, ReportsAToolThatIsMissingOrLeavesEarly)
{
    EXPECT_THROW(ChildProcess({.program = "/nonexistent"}), std::system_error);

    auto tool = shell("echo no >&2; kill -9 $$");
    const QByteArray input(1'000'000, 'x');
    EXPECT_FALSE(tool.write(input.data(), input.size()));
    EXPECT_EQ(tool.wait(), 128 + SIGKILL);
    EXPECT_EQ(tool.takeErrorText(), "no\n");
    EXPECT_EQ(tool.takeErrorText(), "");
}

TEST(ChildProcess, CancellingEndsEvenAStubbornTool)
{
    struct Stop {};
    char id[32] = {};
    {
        int waits = 0;
        auto tool = shell("trap '' TERM; echo $$; exec sleep 1000", [&] {
            if (id[0] && ++waits == 3)
                throw Stop();
        });
        tool.read(id, sizeof id - 1);
        EXPECT_THROW(tool.readAll(), Stop);
        EXPECT_TRUE(tool.isRunning());
    }
    EXPECT_EQ(kill(std::stoi(id), 0), -1);
}
