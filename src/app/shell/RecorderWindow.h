#pragma once

/// Opens a new standalone recorder window, which records from a chosen input into a file or a new
/// document.
void showRecorderWindow();
