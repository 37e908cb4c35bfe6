#include "app/formats/BuiltInFormats.h"

void loadBuiltInFormats() {}
