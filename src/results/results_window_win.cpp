// Placeholder until the results window lands.
#include "results/results_window.h"

HMODULE rich_edit_library = nullptr;

void ShowResults(HWND, CHashReport&) {}
