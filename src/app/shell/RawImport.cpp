#include "app/shell/RawImport.h"

#include "app/document/ZVDocumentController.h"
#include "app/formats/sources/ZVFileReader.h"
#include "app/shell/Opening.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/CommandTable.h"
#include "framework/ui/DialogOver.h"
#include "framework/ui/NumberField.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/UserDefaults.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr auto dontAskKey = "ZVDontAskRawImport";
constexpr auto formatKey = "ZVImportRawFormat";
constexpr auto rateKey = "ZVImportRawSampleRate";
constexpr auto headerKey = "ZVImportRawHeaderSize";
constexpr auto channelsKey = "ZVImportRawChannels";
constexpr int defaultFormat = 5;

// The ranges of the dialog's fields, which a hand-edited settings file may leave.
constexpr double minimumRate = 1;
constexpr double maximumRate = 1'000'000;
constexpr int maximumChannels = 64;
constexpr double maximumHeaderBytes = 1e12;

struct Choice {
    int index;
    SampleType type;
    bool bigEndian;
    CodecID codec;
    const char* title;
};

// Index 7 and those above 10 once stood for codings that have no frame size, and are not offered.
constexpr Choice choices[] = {
    {0, SampleType::Int8, true, codec::linearPCM, "8 Bit Signed"},
    {1, SampleType::Int16, false, codec::linearPCM, "16 Bit Little Endian"},
    {2, SampleType::Int16, true, codec::linearPCM, "16 Bit Big Endian"},
    {3, SampleType::Int24, false, codec::linearPCM, "24 Bit Little Endian"},
    {4, SampleType::Int24, true, codec::linearPCM, "24 Bit Big Endian"},
    {5, SampleType::Float32, false, codec::linearPCM, "32 Bit Float Little Endian"},
    {6, SampleType::Float32, true, codec::linearPCM, "32 Bit Float Big Endian"},
    {8, SampleType::Int16, false, codec::ima4, "IMA 4:1"},
    {9, SampleType::Int16, false, codec::muLaw, "µ-Law"},
    {10, SampleType::Int16, false, codec::aLaw, "A-Law"},
};

const Choice* choiceAt(int index)
{
    const auto found = std::ranges::find(choices, index, &Choice::index);
    return found == std::end(choices) ? nullptr : &*found;
}

QWidget* makeAccessory()
{
    auto& values = BoundValues::userDefaults();
    auto* accessory = new QWidget;
    auto* form = new QFormLayout(accessory);

    auto* coding = new QComboBox;
    for (const int index : rawFormatIndexes())
        coding->addItem(localized(rawFormatTitle(index)), index);
    coding->setAccessibleName(localized("Format"));
    bindControl(coding, values, formatKey);
    form->addRow(localized("Format:"), coding);

    form->addRow(localized("Sample Rate:"),
                 new NumberField(values, rateKey,
                                 {.minimum = minimumRate, .maximum = maximumRate, .unit = "Hz"},
                                 localized("Sample Rate")));
    form->addRow(localized("Channels:"), new NumberField(values, channelsKey,
                                                         {.minimum = 1,
                                                          .maximum = maximumChannels,
                                                          .toShown = [](double index) { return index + 1; },
                                                          .toStored = [](double count) { return count - 1; }},
                                                         localized("Channels")));
    form->addRow(localized("Header Size:"),
                 new NumberField(values, headerKey, {.maximum = maximumHeaderBytes, .unit = "bytes"},
                                 localized("Header Size")));
    return accessory;
}

QStringList chooseRawFiles()
{
    if (!choiceAt(defaults().intForKey(formatKey, defaultFormat)))
        defaults().setValue(formatKey, defaultFormat);
    // The fields then show what the import takes.
    bringRawImportSettingsInRange();

    const DialogOver<QFileDialog> panel(frontWindow(), localized("Import Raw Data"), startingFolder());
    panel->setFileMode(QFileDialog::ExistingFiles);
    // The system's own panel has no room for the settings of the data.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout()))
        grid->addWidget(makeAccessory(), grid->rowCount(), 0, 1, grid->columnCount());
    const bool chosen = panel->exec() == QDialog::Accepted && !panel.isGone();
    return chosen ? panel->selectedFiles() : QStringList();
}

} // namespace

const std::vector<int>& rawFormatIndexes()
{
    static const auto indexes = [] {
        std::vector<int> all;
        for (const Choice& choice : choices)
            all.push_back(choice.index);
        return all;
    }();
    return indexes;
}

std::optional<RawFormat> rawFormat(int index, double sampleRate, int channels)
{
    const Choice* choice = choiceAt(index);
    if (!choice || channels < 1 || !(sampleRate > 0))
        return std::nullopt;
    return RawFormat{{sampleRate, channels, choice->type, choice->bigEndian}, choice->codec};
}

const char* rawFormatTitle(int index)
{
    const Choice* choice = choiceAt(index);
    return choice ? choice->title : "";
}

RawImportSettings rawImportSettings()
{
    const auto within = [](double number, double fallback, double lowest, double highest) {
        return std::isnan(number) ? fallback : std::clamp(number, lowest, highest);
    };
    const int channelIndex = defaults().intForKey(channelsKey, 1);
    // Beyond the range of an int, which a header of a large file may pass.
    return {
        .formatIndex = defaults().intForKey(formatKey, defaultFormat),
        .sampleRate = within(defaults().floatForKey(rateKey, 44100), 44100, minimumRate, maximumRate),
        .channels = std::clamp(channelIndex, 0, maximumChannels - 1) + 1,
        .headerBytes = qint64(within(defaults().floatForKey(headerKey), 0, 0, maximumHeaderBytes)),
    };
}

void bringRawImportSettingsInRange()
{
    const RawImportSettings settings = rawImportSettings();
    const std::pair<const char*, QVariant> values[] = {
        {rateKey, settings.sampleRate},
        {channelsKey, settings.channels - 1},
        {headerKey, settings.headerBytes},
    };
    for (const auto& [key, value] : values)
        if (defaults().value(key).isValid() && !(defaults().floatForKey(key) == value.toDouble()))
            defaults().setValue(key, value);
}

void importRawFiles(const QStringList& paths)
{
    const RawImportSettings settings = rawImportSettings();
    const auto format = rawFormat(settings.formatIndex, settings.sampleRate, settings.channels);
    if (!format)
        throw ZVError(localized("no converter"));
    const ZVDocumentType* type = ZVDocumentController::sharedInstance().defaultType();
    if (!type || !type->documentFromSource)
        return;

    const ZVSoundQuality quality{float(format->format.sampleRate), 4, format->format.channelsPerFrame};
    const qint64 headerBytes = settings.headerBytes;
    for (const QString& path : paths) {
        auto source = ZVFileReader::readFromFile(path, format->format, headerBytes, format->codec);
        type->documentFromSource(std::move(source), quality, QFileInfo(path).completeBaseName());
    }
}

void importRawData()
{
    const AlertInfo question{
        .mainMessage = localized("Really Import Raw"),
        .secondaryMessage = localized("Import Raw Explanation"),
        .mainButton = localized("Open"),
        .secondaryButton = localized("Cancel"),
        .tertiaryButton = localized("Import Raw Data"),
        .dontDisplayPrefs = dontAskKey,
        // Once the question is no longer asked, the command does what was chosen the last time.
        .remembersAnswer = true,
    };
    switch (ZVErrorPresenter::showInfo(question)) {
    case AlertButton::Main: performCommand(command::openDocument); return;
    case AlertButton::Secondary:
        // Cancelled, the question comes again: else the command would do nothing from then on.
        defaults().remove(dontAskKey);
        return;
    case AlertButton::Tertiary: importRawFiles(chooseRawFiles()); return;
    }
}
