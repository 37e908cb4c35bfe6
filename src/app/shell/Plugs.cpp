#include "app/shell/Plugs.h"

#include "app/formats/BuiltInFormats.h"
#include "framework/formats/Plugins.h"
#include "framework/ui/ZVActionController.h"

void loadPlugins()
{
    // One to a line. The order is that of their formats in the lists, and of their items in the menus.
    loadBuiltInFormats();
    ZVActionController::loadPlug();
    loadBuiltInFormats();

    loadPluginBundles();
}
