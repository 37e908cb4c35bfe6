#pragma once

class MenuBar;

/// Fills the menu bar with everything that no plug brings.
void buildMainMenu(MenuBar& bar);
