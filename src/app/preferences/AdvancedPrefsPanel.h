#pragma once

#include "app/widgets/ZVBasicPrefsPanel.h"

#include <QVariantList>

class QTableWidget;

/// Expert settings in a table of names and values. Which appear is the list under `listKey`: each
/// row names a settings key under "pref", with "type" "Number" and its "min" and "max", or any other type
/// for a check box. The string table gives each key + "-Name" and key + "-Desc".
class ZVAdvancedPrefsPanel final : public ZVBasicPrefsPanel {
public:
    static constexpr auto listKey = "ZVAdvancedPrefsList";

    ZVAdvancedPrefsPanel();

    QString identifier() const override { return "ZVZAdvancedPrefsPanel"; }
    QString label() const override { return "Advanced"; }
    QString iconName() const override { return "advanced"; }

    const QVariantList& prefsList() const { return prefsList_; }
    QTableWidget* table() const { return table_; }
    /// Shows the name and description of the selected row.
    void displayInfo();

protected:
    QWidget* makeView() override;

private:
    QWidget* valueControl(const QVariantMap& row);

    QVariantList prefsList_;
    QTableWidget* table_ = nullptr;
};
