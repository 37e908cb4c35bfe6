#include "app/shell/StartupSettings.h"

#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"

namespace {

constexpr auto importedVersionKey = "ZVImportedPrefsListVersion";
constexpr auto trashPrefsKey = "ZVTrashPrefs";
constexpr int importedVersion = 2;
constexpr auto lastOpenedKey = "ZVLastOpened";

constexpr auto olderDomain = "com.Brindlecor.KorvaneVell";
constexpr const char* importedKeys[] = {
    "ZVEqualizerSettings3",
    "ZVEqualizerSettings5",
    "ZVEqualizerSettings10",
    "ZVLPSettings",
    "ZVPersonalStations",
    "ZVFavoriteStreams",
    "ZVMp3Settings",
    "ZVMultibandNoiseSettings5",
    "ZVZoomLevel1",
    "ZVZoomLevel2",
    "ZVZoomLevel3",
    "ZVZoomLevel4",
    "ZVDisplayFollowsPlayback",
    "ZVInvertScrollingBehaviour",
    "ZVAlwaysShowPlayback",
    "ZVNameTracks",
    "ZVNumberHarmonics",
    "ZVUpdateDisplayAfterRecording",
    "ZVAverageDisplay",
    "ZVCreateIndexPoints",
    "ZVMinSizeView",
    "ZVMaxThreadsBatch",
    "ZVRemoveSchedules",
    "ZVSmartEdit",
    "ZVDenoisingSensitivity",
    "ZVDenoisingAdaptive",
    "ZVCheckFaithfulness",
    "ZVFadingTime",
    "ZVFadingType",
    "ZVRecordImmediately",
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

bool isFirstLaunch()
{
    if (defaults().intForKey(lastOpenedKey) != 0)
        return false;
    defaults().setValue(lastOpenedKey, 1);
    return true;
}
