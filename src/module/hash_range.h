// Hashing a range of the input file as a run does it: one read on this thread
// for a small range, the background pass behind the progress dialog above.
#pragma once

#include <windows.h>

#include <cstdint>

#include "hashers/hasher.h"
#include "module/input_file.h"
#include "module/progress_plan.h"

namespace sumvane {

// Feeds the `length` bytes left in `file`, just opened, to every hasher: read
// once on this thread up to 8192 bytes, above that in the background behind
// the progress dialog owned by `owner` (the console window when null). First,
// before any byte is read, the file as it is on disk must hold the whole range:
// otherwise it throws "Nothing to hash: the range is empty" or "The file is
// shorter than the range (N bytes)". The file's facts (identity, size, last
// write) are taken before the pass and again after it: a file changed in place
// meanwhile, at the same size or not, throws "It looks like the file was
// modified in the background", as its bytes may come from two versions. When
// `facts` is given it receives them. False when the user cancelled; failures
// are thrown. `chunk` is the background read's (HashInBackground).
bool HashRange(const HasherSinks& hashers, CInputFile& file, uint64_t length, HWND owner = nullptr,
               sumvane::FileFacts* facts = nullptr, uint32_t chunk = progress::kChunkSize);
bool HashRange(HasherList& hashers, CInputFile& file, uint64_t length, HWND owner = nullptr,
               sumvane::FileFacts* facts = nullptr);

class CBackgroundFeed;

// HashRange's checks and pass with the reads through `feed`, one of several
// reads behind one progress dialog (RunInBackground): the whole range must be
// in the file, and the file must be unchanged after the pass.
bool HashRangeThrough(CBackgroundFeed& feed, const HasherSinks& hashers, const CInputFile& file, uint64_t length);

// The one read of a range of at most 8192 bytes. A read that delivers fewer
// than `length` bytes (the file was cut since it was measured) throws "It
// looks like the file was modified in the background" and hashes nothing.
void HashInOneRead(const HasherSinks& hashers, CInputFile& file, uint64_t length);

}  // namespace sumvane
