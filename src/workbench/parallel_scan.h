// The value scan of a whole file spread over several threads. A Ctrl+F over
// part of a large file reads the whole file for its wide values; one thread
// scans at a few GB/s, so the scan would cost more than the read. Here the
// bytes fed are gathered into blocks, each block is cut into slices that the
// threads scan at once, and the caller gathers the next block meanwhile.
//
//     CParallelScanner scan(values, kWideHitsPerValue);
//     while (more) scan.Update(buffer, got);
//     scan.Finish();                       // waits for the last block
//     for (const ScanHit& h : scan.Hits()) ...
//
// The hits and counts are exactly those of one CValueScanner fed the same
// bytes (the tests compare the two). With one thread, or when no thread can
// be started, the blocks are scanned on the caller's thread. The destructor
// stops and joins the threads whatever state the scan is in; a failure of a
// thread (out of memory) is thrown again from the next Update or Finish.
//
// ScanInParallel is the same for bytes that are all in memory: the slices are
// cut from them in place.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "workbench/value_scan.h"

namespace sumvane::workbench {

// The threads a scan uses: the machine's, at most 8 (the memory's speed is
// reached before that), at least 1.
unsigned ScanThreads();

class CParallelScanner {
public:
    // Fewer, larger blocks: under Wine waking the threads for a block costs
    // about half a millisecond, as much as scanning 2 MiB on them.
    static constexpr size_t kBlockBytes = size_t{8} << 20;

    CParallelScanner(const std::vector<ScanValue>& values, size_t hitsPerValue, unsigned threads = ScanThreads(),
                     size_t blockBytes = kBlockBytes);
    ~CParallelScanner();
    CParallelScanner(const CParallelScanner&) = delete;
    CParallelScanner& operator=(const CParallelScanner&) = delete;

    void Update(const void* data, size_t length);
    // Scans what is gathered and waits for it; after it, Hits and Count are
    // final and Update may not be called.
    void Finish();

    uint64_t Length() const { return length_; }
    const std::vector<ScanHit>& Hits() const { return found_.hits; }
    uint64_t Count(size_t value) const { return found_.counts[value]; }

private:
    // A field may start in one block and end in the next: each block after
    // the first begins with the last bytes of the one before, the fields
    // that start there being scanned with it.
    static constexpr size_t kCarry = 7;

    void Submit(bool last);
    void Wait();
    void Work();
    void ScanOne(size_t slice);

    CValueScanner scanner_;
    size_t blockBytes_;
    std::vector<uint8_t> filling_, scanning_;
    size_t fill_ = 0;        // bytes in filling_, its carry included
    uint64_t fillBase_ = 0;  // the file offset of filling_[0]
    uint64_t length_ = 0;
    bool finished_ = false;
    CValueScanner::Found found_;

    // The block in the threads' hands: its bytes, where its fields start,
    // and the slices they take by number.
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::vector<std::thread> threads_;
    std::vector<CValueScanner::Found> slices_;
    size_t scanN_ = 0, scanTo_ = 0;
    uint64_t scanBase_ = 0;
    size_t nextSlice_ = 0, slicesLeft_ = 0;
    bool inFlight_ = false, stop_ = false;
    std::exception_ptr failure_;
};

// The hits and counts of one CValueScanner fed `data` whole.
CValueScanner::Found ScanInParallel(const std::vector<ScanValue>& values, size_t hitsPerValue, const uint8_t* data,
                                    size_t size, unsigned threads = ScanThreads());

}  // namespace sumvane::workbench
