#pragma once

/// Registers the formats that need no plug-in. Calling it again does nothing.
void loadBuiltInFormats();
