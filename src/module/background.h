// Hashes a range above 8192 bytes on a worker thread behind the progress
// dialog 107. True when every byte was hashed; false when cancelled (the Cancel
// button, Escape or the close command); throws runtime_error with the worker's
// message when the worker failed, "CreateThread() failed" when it could not
// start and "DialogBoxParam() failed" when the dialog could not run. When it
// returns, the worker has ended and touches nothing any more; after a cancel
// the hashers hold an unfinished prefix of the range and must be discarded.
// Called on the host's thread, one run at a time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hashers/hasher.h"
#include "module/input_file.h"

// Sent by the worker to the dialog, synchronously. lParam: percent done, 1..100.
constexpr UINT WM_HASH_PROGRESS = WM_USER + 900;
// Sent by the worker to the dialog, synchronously: the worker failed.
constexpr UINT WM_HASH_FAILED = WM_USER + 901;

// The dialog is owned by `owner`, the console window when null; it is centred
// over the console window either way.
bool HashInBackground(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner = nullptr);
