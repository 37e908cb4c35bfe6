#pragma once

// The real program, launched in the test's own process, with a mono and a stereo sound to open.

#include "app/document/ZVDocumentController.h"
#include "app/shell/StartupSettings.h"
#include "app/shell/ZVKorvaneApplication.h"
#include "framework/core/SettingKeys.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include "app/formats/OutsideTools.h"
#include "support/Testing.h"

#include <QTemporaryDir>

inline const std::vector<ZVDocument*>& documents()
{
    return ZVDocumentController::sharedInstance().documents();
}

/// Launched, with the files "mono.wav", 1.5 s at 44.1 kHz, and "stereo.aiff" of `stereoSeconds` at 48 kHz in
/// its folder; at the end every document is closed.
class LaunchedProgram {
public:
    explicit LaunchedProgram(int stereoSeconds)
    {
        outputOf("sox", {"-n", "-r", "44100", "-c", "1", "-b", "16", filePath("mono.wav"), "synth", "1.5",
                         "sine", "440", "vol", "0.5"});
        outputOf("sox", {"-n", "-r", "48000", "-c", "2", "-b", "24", filePath("stereo.aiff"), "synth",
                         QString::number(stereoSeconds), "sine", "300-900", "pinknoise", "vol", "0.4"});
        defaults().setValue(setting::checkForUpdates, false);
        setupDefaults();
        program_ = std::make_unique<ZVKorvaneApplication>();
        program_->launch({});
    }
    ~LaunchedProgram()
    {
        for (ZVDocument* document : std::vector(documents()))
            document->close();
        EXPECT_TRUE(eventually([] { return documents().empty(); }));
        program_.reset();
        finishAsyncWork();
    }
    Q_DISABLE_COPY_MOVE(LaunchedProgram)

    QString filePath(const QString& name) const { return folder_.filePath(name); }
    ZVKorvaneApplication& application() { return *program_; }

private:
    QTemporaryDir folder_;
    std::unique_ptr<ZVKorvaneApplication> program_;
};
