#include "app/shell/StartupSettings.h"

#include "framework/core/SettingKeys.h"
#include "framework/model/ZVSmartEdits.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"

namespace {

constexpr auto importedVersionKey = "ZVImportedPrefsListVersion";
constexpr auto trashPrefsKey = "ZVTrashPrefs";
constexpr int importedVersion = 2;

constexpr auto olderDomain = "com.Brindlecor.KorvaneVell";
constexpr const char* importedKeys[] = {
    "ZVEqualizerSettings3",
    "ZVEqualizerSettings5",
    "ZVEqualizerSettings10",
    "ZVLPSettings",
    "ZVPersonalStations",
    "ZVFavoriteStreams",
    setting::mp3Settings,
    "ZVMultibandNoiseSettings5",
    "ZVZoomLevel1",
    "ZVZoomLevel2",
    "ZVZoomLevel3",
    "ZVZoomLevel4",
    setting::displayFollowsPlayback,
    "ZVInvertScrollingBehaviour",
    setting::alwaysShowPlayback,
    setting::nameTracks,
    "ZVNumberHarmonics",
    setting::updateDisplayAfterRecording,
    "ZVAverageDisplay",
    "ZVCreateIndexPoints",
    setting::minSizeView,
    "ZVMaxThreadsBatch",
    "ZVRemoveSchedules",
    ZVSmartEdits::enabledKey,
    setting::denoisingSensitivity,
    "ZVDenoisingAdaptive",
    setting::checkFaithfulness,
    setting::fadingTime,
    setting::fadingType,
    setting::recordImmediately,
    "ZVCrossFadeL",
    "ZVCrossFadeR",
};

bool isMissingOrEmpty(const QString& key)
{
    const QVariant value = defaults().value(key);
    return !defaults().isStored(key) || value == QVariant(QVariantList()) || value == QVariant(QVariantMap());
}

} // namespace

void importOldPrefs()
{
    if (defaults().intForKey(importedVersionKey) >= importedVersion)
        return;

    const UserDefaults older(olderDomain);
    for (const char* key : importedKeys) {
        if (older.isStored(key) && isMissingOrEmpty(key))
            defaults().setValue(key, older.value(key));
    }
    defaults().setValue(importedVersionKey, importedVersion);
}

void setupDefaults()
{
    if (defaults().boolForKey(trashPrefsKey)) {
        qCInfo(ZVLogger) << "Trash preferences";
        defaults().removeAll();
        defaults().setValue(importedVersionKey, importedVersion);
    }
    defaults().registerBundleDefaults();
}
