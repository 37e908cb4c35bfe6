#pragma once

#include "app/recording/ZVSoundSourceFactory.h"

#include <QPointer>

#include <optional>

class QComboBox;

/// Makes the sources that record what other applications play, through the virtual device: one chosen
/// application, or all of them. While such a source lives, the rest of the sound goes on to the real
/// output, so everything stays audible; the take is taken ahead of any output's volume.
///
/// Its settings view chooses the application. Main thread.
class ZVApplicationSourceFactory final : public ZVSoundSourceFactory {
public:
    /// The `id` of the input, which names it in the settings.
    static constexpr auto inputID = "applicationOutput";

    /// The row "Application output" of the recorder's inputs.
    static InputDescription inputDescription();

    ~ZVApplicationSourceFactory() override;

    /// Only with the virtual device there; else the person is offered to install it.
    bool canUseInstance(const InputDescription&) const override;
    /// What it records is playing already.
    bool canPlayThrough() const override { return false; }
    /// "Application:" with the applications that play now, and all of them first.
    QWidget* settingsView() override;

    using ZVSoundSourceFactory::sourceForDescription;
    /// None while the virtual device is not there.
    std::unique_ptr<ZVRecorderSource> sourceForDescription(const InputDescription& description,
                                                           const QVariantMap& settings) override;

    /// Records that process, with its process group and its binary, or every application with none.
    void chooseApplication(std::optional<int> processID);

private:
    void fillChooser();

    QPointer<QWidget> view_;
    QPointer<QComboBox> chooser_;
};
