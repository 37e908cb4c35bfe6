#pragma once

#include "framework/ui/ZVGenericModalController.h"

class ZVPresetsArrayController;

/// Renames, reorders, duplicates and deletes the presets in a copy of their list.
class ZVEditPresetsController final : public ZVGenericModalController {
public:
    explicit ZVEditPresetsController(const QVariantList& presets);

    QVariantList settings() const;

private:
    ZVPresetsArrayController* presets_;
};
