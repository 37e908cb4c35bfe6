#pragma once

#include "platform/units/Unit.h"

#include <QStringList>

#include <lv2/urid/urid.h>

#include <memory>
#include <mutex>

typedef struct LilvWorldImpl LilvWorld;
typedef struct LilvPluginImpl LilvPlugin;

/// The LV2 plug-ins installed, through one lilv world for the process, and the map of URIs to numbers
/// that every instance shares. The world is not safe across threads, so every use holds `lock`.
class Lv2Plugins {
public:
    static Lv2Plugins& instance();

    /// The folders in the order searched: LV2_PATH when set, else the usual ones.
    static QStringList folders();

    std::vector<UnitDescription> effects();
    /// Throws `UnitError`.
    std::unique_ptr<Unit> create(const UnitDescription& description);

    LV2_URID map(const char* uri);
    const char* unmap(LV2_URID urid);
    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(worldMutex_); }
    LilvWorld* world() const { return world_; }

private:
    Lv2Plugins();
    ~Lv2Plugins() = delete;

    std::recursive_mutex worldMutex_;
    LilvWorld* world_;

    std::mutex mapMutex_;
    std::vector<std::unique_ptr<std::string>> uris_;
    std::map<std::string, LV2_URID, std::less<>> urids_;
    LV2_URID_Map map_;
    LV2_URID_Unmap unmap_;
};
