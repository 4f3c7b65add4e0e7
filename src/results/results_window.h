// The modal results window 101 over `parent` (the console window). Throws
// runtime_error "Could not load Riched20.dll" when the rich-text control is
// not available.
#pragma once

#include <windows.h>

#include "results/report.h"

void ShowResults(HWND parent, CHashReport& report);

// "Riched20.dll", loaded by the first ShowResults of the process and freed at
// process detach.
extern HMODULE rich_edit_library;
