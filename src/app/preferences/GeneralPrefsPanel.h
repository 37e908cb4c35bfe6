#pragma once

#include "app/widgets/ZVBasicPrefsPanel.h"

/// Editing, start-up and the look of the sound views.
class ZVGeneralPrefsPanel final : public ZVBasicPrefsPanel {
public:
    QString identifier() const override { return "ZVAGeneralPrefsPanel"; }
    QString label() const override { return "General"; }
    QString iconName() const override { return "preferencesGeneral"; }

protected:
    QWidget* makeView() override;
};
