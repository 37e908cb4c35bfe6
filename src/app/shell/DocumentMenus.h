#pragma once

class QMenu;

// Each keeps a list at the end of the menu, which is made afresh whenever that opens.

void listRecentFiles(QMenu& menu);
void listOpenDocuments(QMenu& menu);
