#include "app/recording/ZVApplicationSourceFactory.h"

#include "app/recording/ZVSoundRecorderSource.h"
#include "app/support/ZVDriverCommunicator.h"
#include "framework/core/Strings.h"

#include <QComboBox>
#include <QFormLayout>

namespace {

/// What the capture device carries, as it arrives there; it is heard already, so it is never played
/// through again. While it lives, the sound of other applications is routed through the virtual device.
class ApplicationRecorderSource final : public ZVSoundRecorderSource {
public:
    ApplicationRecorderSource() { ZVDriverCommunicator::sharedInstance().createVirtualDeviceForClient(this); }
    ~ApplicationRecorderSource() override
    {
        ZVDriverCommunicator::sharedInstance().destroyVirtualDeviceForClient(this);
    }

    bool canPlayThrough() const override { return false; }
    void setPlayThrough(bool) override {}
    bool playThrough() const override { return false; }
};

/// Opens its list afresh each time, since applications come and go.
class ApplicationChooser final : public QComboBox {
public:
    explicit ApplicationChooser(std::function<void()> refill)
        : refill_(std::move(refill))
    {
    }

    void showPopup() override
    {
        refill_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> refill_;
};

} // namespace

InputDescription ZVApplicationSourceFactory::inputDescription()
{
    return {.device = {.device = localized("Application output"),
                       .port = {},
                       .source = localized("Application output"),
                       .id = inputID,
                       .bold = false},
            .url = {},
            .sourceFactory = std::make_shared<ZVApplicationSourceFactory>()};
}

ZVApplicationSourceFactory::~ZVApplicationSourceFactory()
{
    delete view_.data();
}

bool ZVApplicationSourceFactory::canUseInstance(const InputDescription&) const
{
    return ZVDriverCommunicator::sharedInstance().checkKVDInstalled();
}

std::unique_ptr<ZVRecorderSource> ZVApplicationSourceFactory::sourceForDescription(const InputDescription&,
                                                                                   const QVariantMap&)
{
    const auto capture = DKDevice::deviceWithUID(ZVDriverCommunicator::captureDeviceUID);
    const auto device = capture ? descriptionForSource(*capture, {}) : std::nullopt;
    if (!device)
        return nullptr;
    ZVDriverCommunicator::sharedInstance().recordFavourite();
    auto source = std::make_unique<ApplicationRecorderSource>();
    source->setDevice({.device = *device, .url = {}, .sourceFactory = {}});
    return source;
}

void ZVApplicationSourceFactory::chooseApplication(std::optional<int> processID)
{
    ZVDriverCommunicator::sharedInstance().recordFromApp(processID);
}

QWidget* ZVApplicationSourceFactory::settingsView()
{
    if (view_)
        return view_;
    auto* view = new QWidget;
    auto* form = new QFormLayout(view);
    form->setContentsMargins({});
    auto* chooser = new ApplicationChooser([this] { fillChooser(); });
    chooser->setAccessibleName(localized("Application:"));
    chooser->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    form->addRow(localized("Application:"), chooser);
    view_ = view;
    chooser_ = chooser;
    fillChooser();
    QObject::connect(chooser, &QComboBox::activated, view, [this](int index) {
        const int processID = chooser_->itemData(index).toInt();
        chooseApplication(processID > 0 ? std::optional(processID) : std::nullopt);
    });
    return view_;
}

void ZVApplicationSourceFactory::fillChooser()
{
    auto& communicator = ZVDriverCommunicator::sharedInstance();
    const QString chosen = communicator.favouriteBundle();
    const int current = chooser_->currentIndex() >= 0 ? chooser_->currentData().toInt() : 0;
    chooser_->clear();
    chooser_->addItem(localized("All applications"), 0);
    for (const auto& application : communicator.runningApplications()) {
        const QString name = application.name.isEmpty() ? application.binary : application.name;
        chooser_->addItem(application.binary.isEmpty() || application.binary == name
                              ? name
                              : QString("%1 (%2)").arg(name, application.binary),
                          application.processID);
        // The one chosen before, or one of the same program when that has ended.
        const bool same = current > 0 ? application.processID == current
                                      : !chosen.isEmpty() && application.binary == chosen;
        if (same)
            chooser_->setCurrentIndex(chooser_->count() - 1);
    }
}
