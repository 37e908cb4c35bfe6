#include "app/preferences/UpdatesPrefsPanel.h"

#include "app/support/SupportServices.h"
#include "app/support/ZVUpdater.h"
#include "app/widgets/PanelForm.h"
#include "framework/core/SettingKeys.h"
#include "framework/core/Strings.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFormLayout>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString lastCheckText()
{
    const QDateTime date =
        QDateTime::fromString(defaults().stringForKey(setting::lastCheckDateDisplay), Qt::ISODate);
    if (!date.isValid())
        return localized("Never");
    // A check that failed on the way leaves the status of the one before it, or none.
    const QString status = defaults().stringForKey(setting::lastCheckStatus);
    const QString when = QLocale().toString(date, QLocale::ShortFormat);
    return status.isEmpty() ? when : when + " · " + status;
}

} // namespace

ZVUpdatesPrefsPanel::ZVUpdatesPrefsPanel() = default;

ZVUpdatesPrefsPanel::~ZVUpdatesPrefsPanel()
{
    delete checkPanel_;
}

QWidget* ZVUpdatesPrefsPanel::makeView()
{
    auto* view = new QWidget;
    auto* form = new QFormLayout(view);
    form->setContentsMargins(20, 16, 20, 16);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);

    auto* automatic = new QCheckBox(localized("Look for a new version at start"));
    bindControl(automatic, BoundValues::userDefaults(), setting::checkForUpdates);
    addExplainedRow(*form, automatic, "When the program starts, it asks whether there is a newer version.");

    auto* frequency = new QComboBox;
    frequency->addItem(localized("Daily"), 0);
    frequency->addItem(localized("Weekly"), 1);
    frequency->addItem(localized("Monthly"), 2);
    frequency->setAccessibleName(localized("How often"));
    bindControl(frequency, BoundValues::userDefaults(), setting::checkFrequency);
    addExplainedRow(*form, "How often", frequency, "The least time between two looks at start.");

    auto* download = new QCheckBox(localized("Download a new version without asking"));
    bindControl(download, BoundValues::userDefaults(), setting::downloadUpdates);
    addExplainedRow(*form, download,
                    "A new version found at start is downloaded at once; you are asked before it "
                    "is installed.");

    auto* last = new QLabel(lastCheckText());
    last->setAccessibleName(localized("Last check"));
    defaults().observe({setting::lastCheckDateDisplay, setting::lastCheckStatus}, last,
                       [last] { last->setText(lastCheckText()); });
    auto* check = new QPushButton(localized("Check Now"));
    QObject::connect(check, &QPushButton::clicked, check, [this] { checkNow(); });
    addExplainedRow(*form, "Last check", last, {});
    form->addRow(QString(), check);

    if (SupportServices::current().updatesURL.isEmpty()) {
        automatic->setEnabled(false);
        frequency->setEnabled(false);
        download->setEnabled(false);
        check->setEnabled(false);
        form->addRow(explanationLabel(localized("This copy of Korvane Tarn was built without an address for "
                                                "updates."),
                                      360));
    }
    return view;
}

void ZVUpdatesPrefsPanel::showSheet(const QString& headline, bool determinate)
{
    if (!checkPanel_) {
        checkPanel_ = new QDialog(mainView()->window());
        checkPanel_->setWindowTitle(localized("Updates"));
        auto* layout = new QVBoxLayout(checkPanel_);
        textField_ = new QLabel;
        progress_ = new QProgressBar;
        progress_->setAccessibleName(localized("Progress"));
        progress_->setTextVisible(false);
        indicatorField_ = new QLabel;
        auto* cancel = new QPushButton(localized("Cancel"));
        QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { cancelCheck(); });
        QObject::connect(checkPanel_, &QDialog::rejected, checkPanel_, [this] { cancelCheck(); });
        layout->addWidget(textField_);
        layout->addWidget(progress_);
        layout->addWidget(indicatorField_);
        layout->addWidget(cancel, 0, Qt::AlignRight);
        checkPanel_->setMinimumWidth(380);
    }
    textField_->setText(localized(headline));
    progress_->setRange(0, determinate ? 1000 : 0);
    progress_->setValue(0);
    indicatorField_->clear();
    checkPanel_->open();
}

void ZVUpdatesPrefsPanel::endSheet()
{
    if (checkPanel_)
        checkPanel_->hide();
}

void ZVUpdatesPrefsPanel::checkNow()
{
    cancel_ = false;
    showSheet("Checking for updates...", false);
    ZVUpdater& updater = ZVUpdater::sharedInstance();
    updater.checkNow([this, &updater](const QVariantMap& info, int result) {
        endSheet();
        if (cancel_)
            return;
        QWidget* window = mainView()->window();
        if (result == updateResult::noNewVersion)
            ZVErrorPresenter::showMessage(localized("No new version available"),
                                          localized("Your version of Korvane Tarn (%@) is up to date.",
                                                    SupportServices::current().shortVersion),
                                          window);
        else if (result == updateResult::newVersion)
            updater.askToProceed(info, window, [this](const QVariantMap& answer, int proceed) {
                if (proceed == 1)
                    startDownload(answer);
            });
        else if (result == updateResult::failure)
            updater.presentError(info, window);
    });
}

void ZVUpdatesPrefsPanel::startDownload(const QVariantMap& info)
{
    cancel_ = false;
    showSheet("Downloading update...", true);
    ZVUpdater& updater = ZVUpdater::sharedInstance();
    updater.downloadWithInfo(
        info,
        [this](const QString& text, float fraction) {
            if (indicatorField_)
                indicatorField_->setText(text);
            if (progress_)
                progress_->setValue(int(fraction * 1000));
            return cancel_;
        },
        [this, &updater](const QVariantMap& result, int code) {
            endSheet();
            QWidget* window = mainView()->window();
            if (code == updateResult::newVersion)
                updater.askToInstall(result, window, [&updater](const QVariantMap& answer, int choice) {
                    const QString path = answer.value("path").toString();
                    if (choice == 2)
                        updater.installAndTerminateLater(path);
                    else if (choice == 1)
                        updater.installAndTerminateNow(path);
                });
            else if (code == updateResult::failure)
                updater.presentError(result, window);
        });
}
