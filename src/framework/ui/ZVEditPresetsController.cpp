#include "framework/ui/ZVEditPresetsController.h"

#include "framework/core/Strings.h"
#include "framework/ui/ZVGenericArrayController.h"

#include <QBoxLayout>
#include <QPushButton>

ZVEditPresetsController::ZVEditPresetsController(const QVariantList& presets)
    : ZVGenericModalController("Edit Presets")
{
    auto* table = new ZVTableView;
    table->setAccessibleName(localized("Presets"));
    table->setToolTip(localized("Drag presets to change their order."));
    presets_ = new ZVPresetsArrayController(table);
    presets_->setObjects(presets);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    const auto addButton = [&, this](const QString& title, auto perform) {
        auto* button = new QPushButton(localized(title));
        button->setEnabled(false);
        connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, button,
                [=] { button->setEnabled(table->selectionModel()->hasSelection()); });
        connect(button, &QPushButton::clicked, this, perform);
        buttons->addWidget(button);
    };
    addButton("Rename", [=, this] { table->edit(presets_->index(presets_->selectedRows().back())); });
    addButton("Duplicate", [this] { presets_->duplicate(); });
    addButton("Delete", [this] { presets_->clear(); });
    buttons->addStretch();

    auto* row = new QHBoxLayout;
    row->addWidget(table, 1);
    row->addLayout(buttons);
    content().addLayout(row);
}

QVariantList ZVEditPresetsController::settings() const
{
    return presets_->objects();
}
