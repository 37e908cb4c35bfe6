#include "app/audiounits/ZVAUController.h"

#include "app/audiounits/PresetFiles.h"
#include "app/audiounits/ZVAUOwnView.h"
#include "framework/core/Strings.h"
#include "framework/core/ZVError.h"
#include "framework/ui/FilePanels.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/Threads.h"
#include "platform/system/UserDefaults.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace {

QString presetFilter()
{
    return localized("Audio Units presets") + QStringLiteral(" (*.%1)").arg(presetFileExtension);
}

/// "{x, y}", as the position is stored.
QString pointText(QPoint point)
{
    return QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
}

std::optional<QPoint> pointFrom(const QString& text)
{
    QString inner = text.trimmed();
    if (!inner.startsWith('{') || !inner.endsWith('}'))
        return {};
    const QStringList parts = inner.mid(1, inner.size() - 2).split(',');
    bool xValid = false;
    bool yValid = false;
    if (parts.size() != 2)
        return {};
    const double x = parts[0].trimmed().toDouble(&xValid);
    const double y = parts[1].trimmed().toDouble(&yValid);
    if (!xValid || !yValid)
        return {};
    return QPoint(int(x), int(y));
}

} // namespace

ZVAUController::ZVAUController(WrapperPtr wrapper, const QString& name)
    : ZVEffectController(name, wrapper->holder() ? wrapper->holder()->prefsIdentifier() : QString())
    , auWrapper_(std::move(wrapper))
    , holder_(new QScrollArea)
{
    setObjectName("audioUnitWindow");
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    holder_->setWidgetResizable(true);
    holder_->setFrameShape(QFrame::NoFrame);
    content().addWidget(holder_, 1);

    auto* importButton = new QPushButton(localized("Import..."));
    importButton->setObjectName("importPresets");
    importButton->setToolTip(localized("Add presets from preset files"));
    auto* exportButton = new QPushButton(localized("Export..."));
    exportButton->setObjectName("exportPresets");
    exportButton->setToolTip(localized("Save the settings as a preset file"));
    auto* files = new QHBoxLayout;
    files->addStretch(1);
    files->addWidget(importButton);
    files->addWidget(exportButton);
    content().addLayout(files);
    connect(importButton, &QPushButton::clicked, this, &ZVAUController::loadPresets);
    connect(exportButton, &QPushButton::clicked, this, &ZVAUController::exportPresets);
    connect(this, &ZVGenericModalController::closed, this, &ZVAUController::storePosition);

    placeView();
}

void ZVAUController::placeView()
{
    Unit* unit = auWrapper_->unit();
    if (!unit) {
        auto* missing = new QLabel(localized("The Audio Unit %@ could not be loaded.", auWrapper_->name()));
        missing->setWordWrap(true);
        holder_->setWidget(missing);
        return;
    }
    QWidget* view = ZVAUOwnView::viewFor(*unit);
    holder_->setWidget(view);
    // As large as the view wants, up to most of the screen, beyond which the area scrolls.
    const auto fit = [this, view] {
        const QSize wanted = view->sizeHint().expandedTo(view->minimumSize()) + QSize(24, 8);
        const QSize room = screen() ? screen()->availableSize() * 0.7 : QSize(900, 600);
        holder_->setMinimumSize(std::min(wanted.width(), room.width()),
                                std::min(wanted.height(), room.height()));
        adjustSize();
    };
    fit();
    if (auto* own = qobject_cast<ZVAUOwnView*>(view))
        connect(own, &ZVAUOwnView::resized, this, fit);
}

QVariantMap ZVAUController::settings() const
{
    return wasSet_ ? auWrapper_->settings() : QVariantMap();
}

void ZVAUController::doSetSettings(const QVariantMap& settings)
{
    if (settings.isEmpty())
        return;
    if (ZVSettingsController* list = presets())
        list->settingsReplaced(this->settings());
    wasSet_ = true;
    guarded([&] { auWrapper_->setSettings(settings); });
}

QVariantList ZVAUController::factorySettings() const
{
    return auWrapper_->factorySettings();
}

void ZVAUController::preparePreview()
{
    if (auSource_)
        setPlayerWithTransformer(auSource_);
}

void ZVAUController::loadPresets()
{
    const QStringList paths = chooseFilesToOpen(this, localized("Import Presets"), {}, presetFilter(),
                                                QFileDialog::DontUseNativeDialog);
    for (const QString& path : paths)
        loadPresetFromFile(path);
}

void ZVAUController::loadPresetFromFile(const QString& path)
{
    ZVSettingsController* list = presets();
    if (!list)
        return;
    QVariantMap file;
    try {
        file = readPresetFile(path);
    } catch (const ZVError& error) {
        return ZVErrorPresenter::showMessage(error.message(), {}, this);
    }
    const PresetImport imported = importPreset(list->settings(), file, [](const QString& name) {
        return ZVErrorPresenter::doContinue(localized(
            "The preset '%@' already exists. Do you wish to replace it by the one you selected?", name));
    });
    if (imported.added)
        list->setPresets(imported.presets);
    if (imported.current >= 0)
        list->setCurrent(imported.current);
    list->saveSettings();
}

void ZVAUController::exportPresets()
{
    QString path =
        choosePathToSave(this, localized("Export Preset"), QDir::home().filePath(auWrapper_->name()),
                         presetFilter(), QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix() != presetFileExtension)
        path += '.' + QString(presetFileExtension);
    exportPresetTo(path);
}

void ZVAUController::exportPresetTo(const QString& path)
{
    try {
        writePresetFile(path, auWrapper_->settings().value(paramsKey).toMap());
    } catch (const ZVError& error) {
        ZVErrorPresenter::showMessage(error.message(), {}, this);
    }
}

void ZVAUController::showEvent(QShowEvent* event)
{
    ZVEffectController::showEvent(event);
    if (!std::exchange(positioned_, true))
        restorePosition();
}

void ZVAUController::restorePosition()
{
    const auto topCentre = pointFrom(defaults().value(positionKey).toString());
    if (!topCentre)
        return;
    move(topCentre->x() - frameGeometry().width() / 2, topCentre->y());
}

void ZVAUController::storePosition() const
{
    const QRect frame = frameGeometry();
    defaults().setValue(positionKey, pointText(QPoint(frame.x() + frame.width() / 2, frame.y())));
}
