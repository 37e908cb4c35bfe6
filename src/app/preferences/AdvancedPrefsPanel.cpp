#include "app/preferences/AdvancedPrefsPanel.h"

#include "app/views/WaveformRenderers.h"
#include "app/widgets/PanelForm.h"
#include "framework/core/Strings.h"
#include "framework/ui/Bindings.h"
#include "framework/ui/ZVErrorPresenter.h"
#include "platform/system/UserDefaults.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString prefOf(const QVariantMap& row)
{
    return row.value("pref").toString();
}

/// Why this machine cannot do what a switch turns on, if it cannot: such a switch shows off and cannot
/// be changed, whatever is stored.
QString whyUnavailable(const QString& key)
{
    if (key == useGpuKey && !gpuDrawingPossible())
        return localized("No graphics processor");
    return {};
}

} // namespace

ZVAdvancedPrefsPanel::ZVAdvancedPrefsPanel()
    : prefsList_(defaults().value(listKey).toList())
{
}

QWidget* ZVAdvancedPrefsPanel::valueControl(const QVariantMap& row)
{
    const QString key = prefOf(row);
    const QString name = localized(key + "-Name");
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(6, 0, 6, 0);
    if (row.value("type").toString() != "Number") {
        auto* box = new QCheckBox;
        box->setAccessibleName(name);
        layout->addWidget(box);
        if (const QString reason = whyUnavailable(key); !reason.isEmpty()) {
            box->setEnabled(false);
            box->setToolTip(reason);
            auto* label = new QLabel(reason);
            label->setEnabled(false);
            layout->addWidget(label, 1);
        } else {
            bindControl(box, BoundValues::userDefaults(), key);
        }
        return holder;
    }
    auto* field = new QDoubleSpinBox;
    field->setKeyboardTracking(false);
    field->setAccessibleName(name);
    field->setRange(row.value("min").toDouble(), row.value("max").toDouble());
    field->setDecimals(row.value("decimals").toInt());
    field->setFrame(false);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(90);
    BoundValues::userDefaults().follow(field, [=] {
        const QSignalBlocker quiet(field);
        field->setValue(defaults().floatForKey(key));
    });
    QObject::connect(field, &QDoubleSpinBox::editingFinished, field, [=] {
        const QVariant stored = defaults().value(key);
        const double value = field->value();
        if (value == stored.toDouble())
            return;
        // Whole numbers stay whole, as their readers expect.
        defaults().setValue(key, field->decimals() == 0 ? QVariant(qlonglong(std::llround(value)))
                                                        : QVariant(value));
    });
    layout->addWidget(field);
    return holder;
}

QWidget* ZVAdvancedPrefsPanel::makeView()
{
    auto* view = new QWidget;
    QBoxLayout* layout = paneLayout(*view, "Settings for special needs. Hover over a name for what it does, "
                                           "or double-click it.");

    table_ = new QTableWidget(int(prefsList_.size()), 2);
    setUpChoiceTable(*table_, {"Setting", "Value"}, "Advanced settings");
    table_->setMinimumSize(520, 200);
    // Tab leaves a value typed in a row for the next control, as in any form, instead of only moving
    // the table's current cell while the typing stays where it was.
    table_->setTabKeyNavigation(false);
    for (int index = 0; index < table_->rowCount(); ++index) {
        const QVariantMap row = prefsList_[index].toMap();
        auto* name = new QTableWidgetItem(localized(prefOf(row) + "-Name"));
        name->setToolTip(localized(prefOf(row) + "-Desc"));
        table_->setItem(index, 0, name);
        table_->setCellWidget(index, 1, valueControl(row));
    }
    table_->resizeRowsToContents();
    QObject::connect(table_, &QTableWidget::cellDoubleClicked, table_, [this](int row, int column) {
        table_->selectRow(row);
        if (column == 0)
            displayInfo();
        else if (auto* field = table_->cellWidget(row, 1)->findChild<QDoubleSpinBox*>()) {
            field->setFocus();
            field->selectAll();
        }
    });
    layout->addWidget(table_, 1);
    return view;
}

void ZVAdvancedPrefsPanel::displayInfo()
{
    const QList<QTableWidgetItem*> selected = table_ ? table_->selectedItems() : QList<QTableWidgetItem*>();
    if (selected.isEmpty())
        return;
    const QString key = prefOf(prefsList_.value(selected.first()->row()).toMap());
    ZVErrorPresenter::showMessage(localized(key + "-Name"), localized(key + "-Desc"), table_->window());
}
