#pragma once

/// Brings up the window that collects sound files and joins them into a new document.
void showJoinFiles();
