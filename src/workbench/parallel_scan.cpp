#include "workbench/parallel_scan.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace sumvane::workbench {

namespace {

constexpr unsigned kMostThreads = 8;
// Below this a slice costs less than starting a thread for it.
constexpr size_t kLeastSlice = size_t{64} << 10;

// Slice k of n of [0, to).
size_t Cut(size_t to, size_t k, size_t n) { return static_cast<size_t>(uint64_t{to} * k / n); }

}  // namespace

unsigned ScanThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, kMostThreads);
}

CParallelScanner::CParallelScanner(const std::vector<ScanValue>& values, size_t hitsPerValue, unsigned threads,
                                   size_t blockBytes)
    : scanner_(values, hitsPerValue), blockBytes_(std::max<size_t>(blockBytes, 1)) {
    found_.counts.assign(scanner_.ValueCount(), 0);
    filling_.resize(kCarry + blockBytes_);
    scanning_.resize(kCarry + blockBytes_);
    if (threads <= 1 || values.empty()) return;
    // A thread that cannot be started leaves its slices to the others, or
    // the whole scan to the caller's thread.
    try {
        for (unsigned i = 0; i < std::min(threads, kMostThreads); ++i) threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
    }
}

CParallelScanner::~CParallelScanner() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void CParallelScanner::Update(const void* data, size_t length) {
    const auto* p = static_cast<const uint8_t*>(data);
    length_ += length;
    while (length) {
        const size_t take = std::min(length, filling_.size() - fill_);
        std::memcpy(filling_.data() + fill_, p, take);
        fill_ += take;
        p += take;
        length -= take;
        if (fill_ == filling_.size()) Submit(false);
    }
}

void CParallelScanner::Finish() {
    if (finished_) return;
    finished_ = true;
    Submit(true);
    Wait();
}

// Hands the gathered block to the threads, once they are done with the one
// before. The fields that start in its last kCarry bytes are left for the
// next block, which begins with those bytes, unless it is the last.
void CParallelScanner::Submit(bool last) {
    Wait();
    const size_t n = fill_;
    const size_t to = last ? n : n - kCarry;
    std::swap(filling_, scanning_);
    const uint64_t base = fillBase_;
    if (!last) {
        std::memcpy(filling_.data(), scanning_.data() + n - kCarry, kCarry);
        fill_ = kCarry;
        fillBase_ += n - kCarry;
    } else {
        fill_ = 0;
    }
    if (threads_.empty()) {
        std::vector<CValueScanner::Found> one(1);
        scanner_.ScanSlice(scanning_.data(), n, 0, to, base, one[0]);
        scanner_.MergeSlices(one, found_);
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        scanN_ = n;
        scanTo_ = to;
        scanBase_ = base;
        slices_.assign(std::max<size_t>(1, std::min(threads_.size(), to / kLeastSlice + 1)), {});
        nextSlice_ = 0;
        slicesLeft_ = slices_.size();
        inFlight_ = true;
    }
    work_.notify_all();
}

void CParallelScanner::Wait() {
    if (!inFlight_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return slicesLeft_ == 0; });
    inFlight_ = false;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    scanner_.MergeSlices(slices_, found_);
}

void CParallelScanner::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || (inFlight_ && nextSlice_ < slices_.size()); });
        if (stop_) return;
        const size_t k = nextSlice_++;
        lock.unlock();
        std::exception_ptr failure;
        try {
            ScanOne(k);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) failure_ = failure;
        if (--slicesLeft_ == 0) done_.notify_all();
    }
}

void CParallelScanner::ScanOne(size_t slice) {
    const size_t count = slices_.size();
    scanner_.ScanSlice(scanning_.data(), scanN_, Cut(scanTo_, slice, count), Cut(scanTo_, slice + 1, count),
                       scanBase_, slices_[slice]);
}

CValueScanner::Found ScanInParallel(const std::vector<ScanValue>& values, size_t hitsPerValue, const uint8_t* data,
                                    size_t size, unsigned threads) {
    const CValueScanner scanner(values, hitsPerValue);
    const size_t count = std::clamp<size_t>(size / kLeastSlice, 1, std::clamp(threads, 1u, kMostThreads));
    std::vector<CValueScanner::Found> slices(count);
    std::vector<std::exception_ptr> failures(count);
    const auto scan = [&](size_t k) {
        try {
            scanner.ScanSlice(data, size, Cut(size, k, count), Cut(size, k + 1, count), 0, slices[k]);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    size_t started = 1;  // slice 0 is the caller's
    try {
        for (; started < count; ++started) helpers.emplace_back(scan, started);
    } catch (const std::system_error&) {
    }
    for (size_t k = started; k < count; ++k) scan(k);
    scan(0);
    for (std::thread& t : helpers) t.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    CValueScanner::Found all;
    scanner.MergeSlices(slices, all);
    return all;
}

}  // namespace sumvane::workbench
