// The standalone recorder's window: a pane window with Record, Quality and Source, over a fixed row
// with the countdown's message and the buttons that keep the take.

#include "app/recording/RecorderWindow.h"

#include "app/document/ZVSoundSaveController.h"
#include "app/recording/DeviceInputs.h"
#include "app/recording/OtherInputs.h"
#include "app/recording/RecordingWidgets.h"
#include "app/recording/ZVRecorderSource.h"
#include "app/recording/ZVSoundDeviceController.h"
#include "app/recording/ZVSoundRecordController.h"
#include "app/recording/ZVSoundRecorderDocument.h"
#include "app/recording/ZVSoundSourceFactory.h"
#include "app/widgets/QWPreferenceWindowController.h"
#include "app/widgets/ZVBasicPrefsPanel.h"
#include "app/widgets/ZVLocationController.h"
#include "framework/core/Strings.h"
#include "framework/formats/ZVSoundFormatManager.h"
#include "framework/playback/ZVLocalStreamer.h"
#include "framework/tasks/RunTask.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "framework/ui/ZVSoundUnitManager.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {

/// The windows that are open, so that quitting can ask each about its take.
std::vector<QPointer<QWidget>>& openWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

constexpr auto recordPane = "ZVRecorder-ARecord";
constexpr auto qualityPane = "ZVRecorder-BQuality";
constexpr auto sourcePane = "ZVRecorder-CSource";

} // namespace

/// A pane over a view that the window makes.
class ZVRecorderPane final : public ZVBasicPrefsPanel {
public:
    ZVRecorderPane(QString identifier, QString label, QString icon, std::function<QWidget*()> make)
        : identifier_(std::move(identifier))
        , label_(std::move(label))
        , icon_(std::move(icon))
        , make_(std::move(make))
    {
    }

    QString identifier() const override { return identifier_; }
    QString label() const override { return label_; }
    QString category() const override { return "ZVAnyRecordPane"; }
    QString iconName() const override { return icon_; }

protected:
    QWidget* makeView() override { return make_(); }

private:
    QString identifier_, label_, icon_;
    std::function<QWidget*()> make_;
};

RecorderWindow::RecorderWindow()
    : window_(new QWPreferenceWindowController("ZVRecordPane"))
{
    window_->setAttribute(Qt::WA_DeleteOnClose);
    setParent(window_);
    std::erase_if(openWindows(), [](const QPointer<QWidget>& window) { return !window; });
    openWindows().emplace_back(window_);
    recorder_ = new ZVSoundRecorderDocument(this);
    recorder_->setDiscardQuestion([] {
        return ZVErrorPresenter::doContinue(localized("The recording has not been saved."),
                                            localized("Do you want to give it up?"));
    });
    panes_.emplace_back(recordPane, "Record", "record", [this] { return makeRecordView(); });
    panes_.emplace_back(qualityPane, "Quality", "units", [this] { return makeQualityView(); });
    panes_.emplace_back(sourcePane, "Source", "speaker", [this] { return makeSourceView(); });
    for (auto& pane : panes_)
        window_->addPane(&pane, pane.identifier());
    window_->setUsesConfigurationPane(false);
    window_->setFixedView(makeFixedView());
    window_->setShouldSelect([this](const QString& identifier) { return shouldSelect(identifier); });
    window_->setShouldClose([this] { return shouldClose(); });
    // Keys that make markers reach the recorder whichever control has the focus, unless it takes text.
    qApp->installEventFilter(this);
    // A take that a moment or a sound starts shows its time and buttons, whichever pane was open.
    connect(&recorder_->recorder(), &ZVSoundRecorder::recordingStarted, this,
            [this] { window_->selectPaneWithIdentifier(recordPane, true); });
    connect(recorder_, &ZVSoundRecorderDocument::tick, this, [this] { update(); });
    connect(recorder_, &ZVSoundRecorderDocument::stateChanged, this, [this] { update(); });
    connect(recorder_, &ZVSoundRecorderDocument::messageChanged, this,
            [this](const QString& text) { message_->setText(text); });
    connect(recorder_, &ZVSoundRecorderDocument::failed, this, [this](const QString& reason) {
        // An empty reason was told before.
        if (!reason.isEmpty())
            ZVErrorPresenter::showMessage(localized("The recording has stopped."), reason, window_);
    });
    window_->show();
    window_->selectPaneWithIdentifier(recordPane);
    if (recordButton_)
        recordButton_->setFocus();
    window_->setWindowTitle(localized("New Recording"));
}

// The panes are complete only here.
RecorderWindow::~RecorderWindow() = default;

bool RecorderWindow::eventFilter(QObject* receiver, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !window_->isActiveWindow() || !recorder_->isRecording()
        || receiver->inherits("QAbstractSpinBox") || receiver->inherits("QLineEdit"))
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return recorder_->processKeyDown(key->key() == Qt::Key_Tab ? QString("\t") : key->text(), window_);
}

bool RecorderWindow::shouldSelect(const QString& identifier)
{
    if (!recorder_->isRecording() || identifier == recordPane)
        return true;
    ZVErrorPresenter::showMessage(
        localized(identifier == qualityPane
                      ? "The sound quality cannot be changed while recording is in progress."
                      : "The input source cannot be changed while recording is in progress."),
        {}, window_);
    return false;
}

bool RecorderWindow::shouldClose()
{
    if (recorder_->isRecording())
        recorder_->stopRecording();
    if (recorder_->hasUnsavedSound()
        && !ZVErrorPresenter::doContinue(localized("The recording has not been saved."),
                                         localized("Do you want to give it up?")))
        return false;
    recorder_->close();
    return true;
}

QWidget* RecorderWindow::makeFixedView()
{
    auto* view = new QWidget;
    auto* row = new QHBoxLayout(view);
    message_ = new QLabel;
    QFont font = message_->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    message_->setFont(font);
    // Room for the widest message from the start, so that a countdown neither widens the window nor
    // moves the buttons under the pointer.
    const QFontMetrics metrics(font);
    int widest = metrics.horizontalAdvance(localized("Wait for sound"));
    for (const double seconds : {99 * 3600.0 + 3599, 7199.0, 3599.0, 299.0, 59.0, 0.5})
        widest = std::max(widest, metrics.horizontalAdvance(ZVSoundRecorderDocument::countdownFor(seconds)));
    message_->setMinimumWidth(widest);
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(message_, 1);
    saveButton_ = new QPushButton(localized("Save As..."));
    connect(saveButton_, &QPushButton::clicked, this, [this] { guarded([&] { save(); }); });
    openButton_ = new QPushButton(localized("Open in New Window"));
    connect(openButton_, &QPushButton::clicked, this, [this] { guarded([&] { openSound(); }); });
    row->addWidget(saveButton_);
    row->addWidget(openButton_);
    return view;
}

void RecorderWindow::openSound()
{
    recorder_->openSound();
    if (!recorder_->hasUnsavedSound())
        window_->close();
}

QWidget* RecorderWindow::makeRecordView()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    time_ = makeTimeLabel(2.4);
    column->addWidget(time_);
    meters_ = new RecordingMeters([this](bool left) { recorder_->resetPeak(left); });
    volumes_ = new RecordingVolumes(
        meters_, [this] { return recorder_->source(); },
        [this] { recorder_->recorder().toggleVolumesLocked(); });
    column->addWidget(meters_);
    column->addWidget(volumes_->lockedBox());

    playThrough_ = new QCheckBox(localized("Play through"));
    connect(playThrough_, &QCheckBox::toggled, this, [this](bool on) {
        if (auto* source = recorder_->source())
            source->setPlayThrough(on);
    });
    column->addWidget(playThrough_);

    auto* form = new QFormLayout;
    startAt_ = addMomentRow(form, "Start at", 60,
                            [this](std::optional<QDateTime> moment) { recorder_->setStartDate(moment); });

    auto* startOnSound = startOnSound_ = new QCheckBox(localized("Start on sound above"));
    auto* startLevel = decibels(-30);
    const auto applyLevel = [=, this] {
        recorder_->setStartLevel(startOnSound->isChecked() ? levelFor(startLevel->value()) : 0);
    };
    connect(startOnSound, &QCheckBox::toggled, this, applyLevel);
    connect(startLevel, &QDoubleSpinBox::valueChanged, this, applyLevel);
    form->addRow(startOnSound, startLevel);

    stopAt_ = addMomentRow(form, "Stop at", 3600,
                           [this](std::optional<QDateTime> moment) { recorder_->setStopDate(moment); });

    auto* stopOnSilence = stopOnSilence_ = new QCheckBox(localized("Stop after silence below"));
    auto* stopLevel = decibels(-50);
    auto* stopSeconds = new QDoubleSpinBox;
    stopSeconds->setKeyboardTracking(false);
    stopSeconds->setRange(0.5, 3600);
    stopSeconds->setValue(5);
    stopSeconds->setSuffix(" s");
    stopSeconds->setAccessibleName(localized("Silence lasting"));
    const auto applySilence = [=, this] {
        recorder_->setStopLevel(stopOnSilence->isChecked() ? levelFor(stopLevel->value()) : 0,
                                stopSeconds->value());
    };
    connect(stopOnSilence, &QCheckBox::toggled, this, applySilence);
    connect(stopLevel, &QDoubleSpinBox::valueChanged, this, applySilence);
    connect(stopSeconds, &QDoubleSpinBox::valueChanged, this, applySilence);
    auto* silence = new QHBoxLayout;
    silence->addWidget(stopLevel);
    silence->addWidget(new QLabel(localized("for")));
    silence->addWidget(stopSeconds);
    form->addRow(stopOnSilence, silence);

    auto* preRoll = new QCheckBox(localized("Keep before the start"));
    auto* preRollSeconds = new QDoubleSpinBox;
    preRollSeconds->setKeyboardTracking(false);
    preRollSeconds->setRange(0, 5);
    preRollSeconds->setSuffix(" s");
    preRollSeconds->setAccessibleName(localized("Seconds kept before the start"));
    preRoll->setChecked(defaults().boolForKey(ZVSoundRecorderDocument::additionalBufferKey));
    preRollSeconds->setValue(defaults().floatForKey(ZVSoundRecorderDocument::additionalBufferDurationKey,
                                                    ZVSoundRecorderDocument::defaultAdditionalBufferSeconds));
    connect(preRoll, &QCheckBox::toggled, this,
            [](bool on) { defaults().setValue(ZVSoundRecorderDocument::additionalBufferKey, on); });
    connect(preRollSeconds, &QDoubleSpinBox::valueChanged, this, [](double seconds) {
        defaults().setValue(ZVSoundRecorderDocument::additionalBufferDurationKey, seconds);
    });
    form->addRow(preRoll, preRollSeconds);

    // Where Save As... starts: the usual folders and the favourites that were chosen lately.
    auto* folder = new QComboBox;
    location_ = new ZVLocationController(folder, window_);
    location_->setLocation(ZVLocationController::standardLocations().value(0));
    form->addRow(localized("Save in"), folder);
    column->addLayout(form);

    column->addWidget(new QLabel(localized("Tab or M adds a marker, T one named by the time of day.")));
    auto* buttons = new QHBoxLayout;
    recordButton_ = new QPushButton;
    recordButton_->setShortcut(Qt::Key_Space);
    connect(recordButton_, &QPushButton::clicked, this,
            [this] { guarded([&] { recorder_->togglePause(); }); });
    stopButton_ = new QPushButton(localized("Stop"));
    connect(stopButton_, &QPushButton::clicked, this, [this] { recorder_->stopRecording(); });
    buttons->addStretch();
    buttons->addWidget(recordButton_);
    buttons->addWidget(stopButton_);
    column->addLayout(buttons);
    update();
    return view;
}

QCheckBox* RecorderWindow::addMomentRow(QFormLayout* form, const char* title, int secondsAhead,
                                        std::function<void(std::optional<QDateTime>)> apply)
{
    auto* on = new QCheckBox(localized(title));
    auto* moment = new QDateTimeEdit(QDateTime::currentDateTime().addSecs(secondsAhead));
    moment->setCalendarPopup(true);
    moment->setAccessibleName(localized(title));
    const auto changed = [on, moment, apply] {
        apply(on->isChecked() ? std::optional(moment->dateTime()) : std::nullopt);
    };
    connect(on, &QCheckBox::toggled, this, changed);
    connect(moment, &QDateTimeEdit::dateTimeChanged, this, changed);
    form->addRow(on, moment);
    return on;
}

QDoubleSpinBox* RecorderWindow::decibels(double value)
{
    auto* field = new QDoubleSpinBox;
    // A level takes effect once typed in full, not figure by figure.
    field->setKeyboardTracking(false);
    field->setRange(-90, 0);
    field->setDecimals(1);
    field->setSuffix(" dB");
    field->setValue(value);
    field->setAccessibleName(localized("Level"));
    return field;
}

float RecorderWindow::levelFor(double decibels)
{
    return ZVRecorderSource::fullLevel * float(std::pow(10.0, decibels / 40));
}

QWidget* RecorderWindow::makeQualityView()
{
    auto* view = new QWidget;
    auto* form = new QFormLayout(view);
    auto* rate = new QComboBox;
    for (const int each : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000})
        rate->addItem(QString("%1 Hz").arg(each), each);
    rate->setCurrentIndex(rate->findData(int(recorder_->quality().rate)));
    auto* depth = new QComboBox;
    for (const int bytes : {1, 2, 3, 4})
        depth->addItem(localized(bytes == 4 ? "32 Bit Float" : QString("%1 Bit").arg(bytes * 8)), bytes);
    depth->setCurrentIndex(depth->findData(recorder_->quality().bytes));
    auto* configuration = new QComboBox;
    const char* names[] = {
        "Mono (left and right)", "Mono (back)",  "Mono (centre)",           "Stereo", "Stereo (back)",
        "Stereo and centre",     "Quadraphonic", "Quadraphonic and centre", "5.1"};
    for (int index = 0; index < 9; ++index)
        configuration->addItem(localized(names[index]), index);
    configuration->setCurrentIndex(recorder_->configuration());
    const auto apply = [this, rate, depth, configuration] {
        ZVSoundQuality quality = recorder_->quality();
        quality.rate = float(rate->currentData().toInt());
        quality.bytes = depth->currentData().toInt();
        if (!recorder_->setQuality(quality) || !recorder_->setConfiguration(configuration->currentIndex())) {
            const QSignalBlocker blockRate(rate), blockDepth(depth), blockConfiguration(configuration);
            rate->setCurrentIndex(rate->findData(int(recorder_->quality().rate)));
            depth->setCurrentIndex(depth->findData(recorder_->quality().bytes));
            configuration->setCurrentIndex(recorder_->configuration());
        }
    };
    for (QComboBox* box : {rate, depth, configuration})
        connect(box, &QComboBox::currentIndexChanged, this, apply);
    form->addRow(localized("Sample rate:"), rate);
    form->addRow(localized("Sample size:"), depth);
    form->addRow(localized("Channels:"), configuration);
    return view;
}

template <typename ShowSettings>
QListWidget* RecorderWindow::makeOtherInputs(QVBoxLayout* column, QTableWidget* devices,
                                             ShowSettings showSettings)
{
    auto* label = new QLabel(localized("Other sources"));
    auto* list = new QListWidget;
    list->setAccessibleName(localized("Other sources"));
    label->setBuddy(list);
    const auto inputs = std::make_shared<std::vector<InputDescription>>();
    // Called again whenever the inputs change.
    const auto refill = [this, list, inputs] {
        const QSignalBlocker block(list);
        *inputs = otherInputList();
        list->clear();
        const QString chosen = recorder_->recorder().inputDesc().summary();
        for (const InputDescription& input : *inputs) {
            list->addItem(input.device.device);
            list->item(list->count() - 1)->setSelected(input.summary() == chosen);
        }
        list->setMaximumHeight(list->sizeHintForRow(0) * int(inputs->size() + 1) + 2 * list->frameWidth());
    };
    refill();
    connect(&ZVLocalStreamer::registry(), &ZVLocalStreamerRegistry::changeList, list, refill);
    // Between the devices and the settings of whichever input is chosen.
    const int afterDevices = column->indexOf(devices) + 1;
    column->insertWidget(afterDevices, label);
    column->insertWidget(afterDevices + 1, list);
    connect(list, &QListWidget::itemClicked, this, [this, list, devices, inputs, showSettings] {
        const int row = list->currentRow();
        if (row < 0)
            return;
        const InputDescription& input = inputs->at(std::size_t(row));
        if (!input.sourceFactory->canUseInstance(input) || !recorder_->selectInput(input)) {
            list->clearSelection();
            return;
        }
        const QSignalBlocker block(devices);
        devices->clearSelection();
        showSettings(recorder_->recorder().inputDesc());
    });
    return list;
}

QWidget* RecorderWindow::makeSourceView()
{
    auto* view = new QWidget;
    auto* column = new QVBoxLayout(view);
    auto* table = new ZVSoundDeviceController(DKDirection::Input);
    table->setAccessibleName(localized("Input"));
    column->addWidget(table, 1);
    auto* settings = new QVBoxLayout;
    column->addLayout(settings);
    const auto showSettings = [settings](const InputDescription& input) {
        while (QLayoutItem* item = settings->takeAt(0)) {
            if (item->widget())
                item->widget()->hide();
            delete item;
        }
        if (QWidget* control = input.sourceFactory ? input.sourceFactory->settingsView() : nullptr) {
            settings->addWidget(control);
            control->show();
        }
    };
    auto* others = makeOtherInputs(column, table, showSettings);
    connect(table, &ZVSoundDeviceController::changed, this,
            [this, table, showSettings, others](const DeviceDescription& device) {
                const InputDescription input = inputDescriptionFor(device);
                if (!recorder_->selectInput(input))
                    // The input stays, and so does the row that shows it.
                    return table->showChosen(recorder_->recorder().inputDesc().device);
                others->clearSelection();
                showSettings(recorder_->recorder().inputDesc());
            });
    table->selectDefaultDevice();
    showSettings(recorder_->recorder().inputDesc());
    return view;
}

void RecorderWindow::update()
{
    const bool recording = recorder_->isRecording();
    saveButton_->setEnabled(recorder_->hasSound() && !recording);
    openButton_->setEnabled(recorder_->hasSound() && !recording);
    if (!time_)
        return;
    time_->setText(ZVSoundUnitManager::sharedInstance().stringForLength(recorder_->currentLength(),
                                                                        recorder_->quality().rate));
    recordButton_->setText(localized(recording && !recorder_->isPaused() ? "Pause" : "Record"));
    stopButton_->setEnabled(recording);
    auto* source = recorder_->source();
    const float held[] = {recorder_->heldPeak(true), recorder_->heldPeak(false)};
    meters_->showLevels(source, held);
    volumes_->showVolumes();
    // A start or a stop that has done its work is no longer armed.
    const std::pair<QCheckBox*, bool> armed[] = {{startAt_, recorder_->hasStartDate()},
                                                 {startOnSound_, recorder_->startLevel() > 0},
                                                 {stopAt_, recorder_->hasStopDate()},
                                                 {stopOnSilence_, recorder_->stopLevel() > 0}};
    for (const auto& [box, on] : armed)
        if (box && box->isChecked() && !on) {
            const QSignalBlocker block(box);
            box->setChecked(false);
        }
    // What is heard never touches the take, so it may change while recording.
    playThrough_->setEnabled(source && source->canPlayThrough());
    {
        const QSignalBlocker block(playThrough_);
        playThrough_->setChecked(source && source->playThrough());
    }
}

void RecorderWindow::save()
{
    // The panel of every save, starting from the format of "aif".
    const auto tracks = recorder_->recorder().tracks();
    const auto choice =
        runSavePanel(window_, localized("Save As..."), {},
                     ZVSoundFormatManager::sharedInstance().formatForExtension("aif"), readable(tracks),
                     location_ ? location_->location() : QString(), localized("Recording"));
    if (!choice)
        return;
    if (!choice->format)
        return ZVErrorPresenter::showMessage(localized("Korvane cannot write in this file format"), {},
                                             window_);
    QPointer<QWidget> window = window_;
    runTask(
        localized("Write file '%@'", QFileInfo(choice->path).fileName()), window_,
        [recorder = recorder_, choice = *choice](ZVProcessing& task) {
            recorder->saveTo(choice.path, *choice.format, task, choice.metadata);
        },
        [this, window](TaskOutcome) {
            if (window)
                update();
        });
}

void showRecorderWindow()
{
    new RecorderWindow;
}

bool recorderWindowsOpen()
{
    return std::ranges::any_of(openWindows(),
                               [](const QPointer<QWidget>& window) { return window && window->isVisible(); });
}

namespace {

std::vector<ZVSoundRecorderDocument*> openRecorders()
{
    std::vector<ZVSoundRecorderDocument*> recorders;
    for (const QPointer<QWidget>& window : openWindows())
        if (auto* recorder = window ? window->findChild<ZVSoundRecorderDocument*>() : nullptr)
            recorders.push_back(recorder);
    return recorders;
}

} // namespace

bool recorderHoldsUnsavedTake()
{
    return std::ranges::any_of(openRecorders(), [](const ZVSoundRecorderDocument* recorder) {
        return recorder->isRecording() || recorder->hasUnsavedSound();
    });
}

std::vector<Tracks> unsavedTakes()
{
    std::vector<Tracks> takes;
    for (ZVSoundRecorderDocument* recorder : openRecorders()) {
        if (recorder->isRecording())
            recorder->stopRecording();
        if (recorder->hasUnsavedSound())
            takes.push_back(recorder->recorder().tracks());
    }
    return takes;
}

bool closeRecorderWindows()
{
    // Copied, since a window that closes leaves the list.
    for (const QPointer<QWidget>& window : std::vector(openWindows()))
        if (window && window->isVisible() && !window->close())
            return false;
    return true;
}
