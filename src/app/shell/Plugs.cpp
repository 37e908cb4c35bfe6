#include "app/shell/Plugs.h"

#include "app/audiounits/PitchSpeedPlug.h"
#include "app/audiounits/ZVAudioUnitsPlug.h"
#include "app/effects/EffectPlugs.h"
#include "app/formats/BuiltInFormats.h"
#include "app/support/ZVDriverCommunicator.h"
#include "app/window/ZVPalettes.h"
#include "framework/formats/Plugins.h"
#include "framework/ui/ZVActionController.h"

void loadPlugins()
{
    // One to a line. The order is that of their formats in the lists, and of their items in the menus.
    loadBuiltInFormats();
    ZVActionController::loadPlug();
    ZVMarkerPalette::loadPlug();
    ZVNavigationPalette::loadPlug();
    loadNormalizePlug();
    loadFadingsPlug();
    loadReversePlug();
    loadEqualizerPlug();
    loadRepairPlug();
    loadDenoisingPlug();
    loadGeneratorPlug();
    loadPitchSpeedPlug();
    loadAudioUnitsPlug();
    loadEffectActions();
    ZVDriverCommunicator::loadPlug();

    loadPluginBundles();
}
