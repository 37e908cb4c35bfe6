#pragma once

class QMenu;

/// Makes the application handle the commands that need no document, and gives text fields the Edit menu.
void handleApplicationCommands();

/// Appends the items that the setting `helpItemsKey` lists.
void makeHelpMenu(QMenu& menu);
