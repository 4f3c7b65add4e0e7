// Hashes a range above 8192 bytes on a worker thread behind the progress
// dialog 107. True when every byte was hashed; false when cancelled (the Cancel
// button, Escape or the close command); throws runtime_error with the worker's
// message when the worker failed, "CreateThread() failed" when it could not
// start and "DialogBoxParam() failed" when the dialog could not run. When it
// returns, the worker touches nothing of the caller's any more; after a cancel
// the hashers hold an unfinished prefix of the range and must be discarded.
// Called on the host's thread, one run at a time.
//
// A cancel waits a short while for the worker. A worker still inside a read
// then has that read cancelled, and one whose read does not give way (a
// stalled network share) is left behind to end on its own: it holds the
// reader jointly with the caller and, once its read returns, feeds nothing
// and ends.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "hashers/hasher.h"
#include "module/input_file.h"
#include "module/progress_plan.h"

namespace sumvane {

// Sent by the worker to the dialog, synchronously. lParam: percent done, 1..100.
constexpr UINT WM_HASH_PROGRESS = WM_USER + 900;
// Sent by the worker to the dialog, synchronously: the worker failed.
constexpr UINT WM_HASH_FAILED = WM_USER + 901;

// The dialog is owned by `owner`, the console window when null; it is centred
// over the console window either way. The worker reads `chunk` bytes at a
// time: a run's 4096, or more for the workbench's reads of a large file
// again, where each read's own cost under Wine is as much as its bytes'.
bool HashInBackground(const HasherSinks& hashers, CInputFile& file, uint64_t length, HWND owner = nullptr,
                      uint32_t chunk = progress::kChunkSize);
bool HashInBackground(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner = nullptr);
// The same over any reader of the range (non-null), which the worker holds
// jointly with the caller; the ones above pass the file's shared reader.
bool HashInBackground(const HasherSinks& hashers, std::shared_ptr<CRangeReader> reader, uint64_t length,
                      HWND owner = nullptr, uint32_t chunk = progress::kChunkSize);
bool HashInBackground(HasherList& hashers, std::shared_ptr<CRangeReader> reader, uint64_t length,
                      HWND owner = nullptr);

// What the work of RunInBackground reads through, on the worker thread.
class CBackgroundFeed {
public:
    // Feeds every hasher the `length` bytes of `reader`, `chunk` bytes at a
    // time, each counted for the bar. False once the user cancelled: the work
    // then ends without using what it read. A read that gives no bytes throws
    // "It looks like the file was modified in the background".
    virtual bool Read(const HasherSinks& hashers, const std::shared_ptr<CRangeReader>& reader,
                      uint64_t length) = 0;

protected:
    ~CBackgroundFeed() = default;
};

// Several reads behind one progress dialog, for a question that reads a
// range and then, by what it found, more: `work` runs on the worker thread
// and reads through the feed, the bar showing the bytes read of `total`.
// When the work returns, the bar is shown full and the dialog ends (the
// reads may have come to less than `total`). True when the work ran to its
// end; false when the user cancelled, and then the work has ended or is left
// behind in a read as above, never to go on. Failures of the work, its reads
// included, are thrown as HashInBackground throws them. A `total` of at
// most 8192 bytes runs the work on this thread without the dialog.
bool RunInBackground(uint64_t total, const std::function<void(CBackgroundFeed&)>& work, HWND owner = nullptr,
                     uint32_t chunk = progress::kChunkSize);

}  // namespace sumvane
