// Throughput of every engine and of the reference loops, self-timed so that it
// builds wherever the module builds (the cross build has no Google Benchmark).
//
//   engines_bench [MiB] [filter]   default 64 MiB; filter: run subjects whose name contains it
//   engines_bench --file PATH MASK [REPS]
//       the module's own hashers for the algorithm mask (bit i = algorithm
//       index i, as in the settings), built as the module builds them with the
//       default CRC settings, fed the file's bytes from memory in 4096-byte
//       updates, every hasher in turn per update; prints
//       `engine: mask=M bytes=N seconds=S` for each of REPS runs (default 3).
//       The file is read once before the first run, so only hashing is timed.
//   engines_bench --paths [MiB]
//       the CRC engines with each inner loop forced in turn, side by side
//       (MB/s), the time to build each engine (microseconds, median of 2001),
//       and, natively, zlib's crc32 and liblzma's CRC-64 on the same bytes;
//       a figure marked * is of another loop than its column names (listed
//       below the table), as a forced fold without the processor's support
//   engines_bench --in-cache [KiB] [PEER-4096 PEER-WHOLE]
//       every CRC width 8..64 in both bit orders (CRCModel) and the two 32-bit
//       table engines, with the automatic choice of loop, over the same KiB
//       (default 64) of bytes again and again so that they stay in cache, in
//       4096-byte updates and in one update a pass (MB/s, median of 5), beside
//       libdeflate's crc32 (native build) over the same bytes the same ways;
//       each row's ratio is to that figure, or to PEER-4096 and PEER-WHOLE
//       (MB/s) where given: the Wine build, which has no libdeflate, takes
//       the native figures
//   engines_bench --read PATH
//       a bare loop of 4096-byte reads of the file that hashes nothing
//       (ReadFile under Windows), three runs: `read: bytes=N seconds=S`
//   engines_bench --solve [REPS]
//       the CRC solver on samples of random bytes (3 of about 4 KiB for
//       widths 32 and 64, 2 of different lengths for width 16, which it
//       solves by trying every poly): milliseconds, medians of REPS runs
//       (default 3), with what it found
//   engines_bench --workbench [MiB] [REPS] [FILE_MiB]
//       the results window's checksum passes over MiB (default 64) of random
//       bytes in memory, 4096-byte updates: Ctrl+I for a 16-bit and a 32-bit
//       value, Ctrl+F with its FindStoredLines, the engines' construction
//       alone, FindStoredLines alone over ranges of several lengths, the
//       catalogue's CRC registers one kernel each and in one register bank,
//       and the bare CRC-32/ISO-HDLC engine as the reference; the value scanner over
//       a file of FILE_MiB (default MiB; the range is its first MiB) for 200
//       random values and for the 32- and 64-bit values of a Ctrl+F pass;
//       medians of REPS runs (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines.h"
#include "hashers/crc_bank.h"
#include "hashers/crc_kernel.h"
#include "hashers/factory.h"
#include "settings/presets.h"
#include "settings/settings.h"
#include "workbench/answers.h"
#include "workbench/checksum_pass.h"
#include "workbench/clipboard_value.h"
#include "workbench/crc_solve.h"
#include "workbench/parallel_scan.h"
#include "workbench/value_scan.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef SUMVANE_BENCH_LIBS
#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>
#endif

using namespace sumvane;

using namespace sumvane::workbench;

namespace {

constexpr size_t kChunk = 4096;  // the module's read size for long ranges

bool ReadWhole(const char* path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // One allocation: a 32-bit process has no room for a growing copy of a large file.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0) out.reserve(static_cast<size_t>(size));
        std::fseek(f, 0, SEEK_SET);
    }
    uint8_t block[1 << 16];
    size_t n;
    while ((n = std::fread(block, 1, sizeof(block), f)) > 0) out.insert(out.end(), block, block + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int RunFile(const char* path, unsigned long mask, int reps) {
    std::vector<uint8_t> data;
    if (!ReadWhole(path, data)) {
        std::fprintf(stderr, "engines_bench: cannot read %s\n", path);
        return 2;
    }
    const CSettings settings = CSettings::Defaults();
    uint64_t sink = 0;
    for (int rep = 0; rep < reps; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<CHasher>> hashers;
        for (unsigned i = 0; i < AlgorithmCount; ++i)
            if (mask & (1ul << i)) hashers.push_back(CreateHasher(i, settings));
        for (size_t at = 0; at < data.size(); at += kChunk) {
            const auto count = static_cast<uint32_t>(data.size() - at < kChunk ? data.size() - at : kChunk);
            for (auto& h : hashers) h->Update(data.data() + at, count);
        }
        for (auto& h : hashers) {
            h->Finish();
            sink += static_cast<unsigned char>(h->GetResult()[0]);
        }
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
        std::printf("engine: mask=%lu bytes=%zu seconds=%.6f\n", mask, data.size(), t.count());
        std::fflush(stdout);
    }
    return sink == 42 ? 1 : 0;  // keeps the results alive
}

double Seconds(const std::chrono::steady_clock::time_point& t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int RunPaths(size_t size) {
    using sumvane::crc::CrcPath;
    const auto data = bench::Buffer(size);
    const auto& paths = crc_loops::kEveryPath;
    auto has = [](CrcPath p) { return sumvane::crc::LoopSupported(p) ? "available" : "NOT available"; };
    std::printf(
        "%zu MiB in %zu-byte updates, MB/s = 10^6 bytes per second; on this processor folding %s, "
        "fold256 %s, fold512 %s\n",
        size >> 20, kChunk, has(CrcPath::Folding), has(CrcPath::Folding256), has(CrcPath::Folding512));
    std::printf("%-30s %10s %10s %10s %10s %10s %10s %10s %9s\n", "engine", "reference", "byte-table", "slicing16",
                "folding", "fold256", "fold512", "automatic", "build-us");
    const char* const loopNames[] = {"automatic", "reference", "byte-table", "slicing16",
                                     "folding",   "fold256",   "fold512"};
    std::vector<std::string> notRun;
    uint64_t sink = 0;
    for (const auto& e : bench::CrcEngines()) {
        std::printf("%-30s", e.name.c_str());
        for (CrcPath path : paths) {
            auto h = e.make(path);
            const auto t0 = std::chrono::steady_clock::now();
            sink += bench::Feed(*h, data.data(), data.size(), kChunk);
            const double mbs = size / Seconds(t0) / 1e6;
            const CrcPath ran = bench::LastPathOf(*h);
            if (path == CrcPath::Automatic || ran == path) {
                std::printf(" %10.1f", mbs);
            } else {
                std::printf(" %9.1f*", mbs);
                notRun.push_back(e.name + ": " + loopNames[static_cast<int>(path)] + " did not run, " +
                                 loopNames[static_cast<int>(ran)] + " did");
            }
            std::fflush(stdout);
        }
        std::vector<double> build;
        for (int i = 0; i < 2001; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            auto h = e.make(CrcPath::Automatic);
            build.push_back(Seconds(t0) * 1e6);
            sink += h->GetName().size();
        }
        std::sort(build.begin(), build.end());
        std::printf(" %9.1f\n", build[build.size() / 2]);
    }
#ifdef SUMVANE_BENCH_LIBS
    auto lib = [&](const char* name, auto step) {
        const auto t0 = std::chrono::steady_clock::now();
        uint64_t c = 0;
        for (size_t at = 0; at < data.size(); at += kChunk) c = step(c, data.data() + at, kChunk);
        sink += c;
        std::printf("%-30s %10s %10s %10s %10s %10s %10s %10.1f\n", name, "", "", "", "", "", "",
                    size / Seconds(t0) / 1e6);
    };
    lib("zlib crc32 (reflected 32)", [](uint64_t c, const uint8_t* p, size_t n) {
        return uint64_t{::crc32(static_cast<uLong>(c), p, static_cast<uInt>(n))};
    });
    lib("liblzma lzma_crc64 (refl. 64)",
        [](uint64_t c, const uint8_t* p, size_t n) { return uint64_t{::lzma_crc64(p, n, c)}; });
#endif
    for (const auto& line : notRun) std::printf("* %s\n", line.c_str());
    return sink == 42 ? 1 : 0;
}

// MB/s of `pass` (over `bytes` bytes), the median of five timings of at least
// 20 ms each.
template <typename Pass>
double InCacheMBs(size_t bytes, Pass pass) {
    std::vector<double> mbs;
    for (int rep = 0; rep < 5; ++rep) {
        size_t done = 0;
        const auto t0 = std::chrono::steady_clock::now();
        double t = 0;
        do {
            for (int i = 0; i < 16; ++i) pass();
            done += 16 * bytes;
            t = Seconds(t0);
        } while (t < 0.02);
        mbs.push_back(done / t / 1e6);
    }
    std::sort(mbs.begin(), mbs.end());
    return mbs[mbs.size() / 2];
}

int RunInCache(size_t kib, double peerChunk, double peerWhole) {
    using sumvane::crc::CrcPath;
    const size_t size = kib << 10;
    const auto data = bench::Buffer(size);
    uint64_t sink = 0;
    // A fresh engine per figure; each pass feeds the buffer in `chunk`-byte updates.
    auto figure = [&](CHasher& h, size_t chunk) {
        const double mbs = InCacheMBs(size, [&] {
            for (size_t at = 0; at < size; at += chunk)
                h.Update(data.data() + at, static_cast<uint32_t>(size - at < chunk ? size - at : chunk));
        });
        h.Finish();
        sink += static_cast<unsigned char>(h.GetResult()[0]);
        return mbs;
    };
#ifdef SUMVANE_BENCH_LIBS
    auto deflate = [&](size_t chunk) {
        uint32_t c = 0;
        const double mbs = InCacheMBs(size, [&] {
            for (size_t at = 0; at < size; at += chunk)
                c = ::libdeflate_crc32(c, data.data() + at, size - at < chunk ? size - at : chunk);
        });
        sink += c;
        return mbs;
    };
    const char* peer = "libdeflate crc32, this run";
    if (peerChunk <= 0) peerChunk = deflate(kChunk);
    if (peerWhole <= 0) peerWhole = deflate(size);
#else
    const char* peer = "given";
#endif
    std::printf("%zu KiB in cache, again and again; MB/s = 10^6 bytes per second; automatic loop: %s\n", kib,
                crc_loops::PathName(sumvane::crc::WidestFold()));
    if (peerChunk > 0 && peerWhole > 0)
        std::printf("%-34s %12.1f %12.1f  (the peer: %s)\n", "libdeflate crc32", peerChunk, peerWhole, peer);
    std::printf("%-34s %12s %12s %8s %8s  %s\n", "engine", "4096-byte", "whole", "x peer", "x peer", "loop");
    double worst[2] = {1e30, 1e30};
    auto row = [&](const std::string& name, auto make, bool counted) {
        double f[2];
        auto a = make();
        f[0] = figure(*a, kChunk);
        auto b = make();
        f[1] = figure(*b, size);
        const CrcPath ran = bench::LastPathOf(*b);
        const double r0 = peerChunk > 0 ? f[0] / peerChunk : 0, r1 = peerWhole > 0 ? f[1] / peerWhole : 0;
        if (counted) {
            worst[0] = std::min(worst[0], r0);
            worst[1] = std::min(worst[1], r1);
        }
        std::printf("%-34s %12.1f %12.1f %8.2f %8.2f  %s\n", name.c_str(), f[0], f[1], r0, r1,
                    crc_loops::PathName(ran));
        std::fflush(stdout);
    };
    auto model = [](unsigned w, bool reflected, CrcPath path) {
        return [=] {
            auto h = std::make_unique<CRCModel>(
                bench::Crc(w, (0x42f0e1eba9ea3693ull & WidthMask(w)) | 1, ~0ull, reflected, ~0ull));
            h->ForcePath(path);
            return h;
        };
    };
    auto mpeg = [] { return std::make_unique<TCRC32MPEG>(); };
    row("CRC32 TCRC32MPEG msb-first", mpeg, true);
    row("TCRC32ANY reflected", bench::MakeTableReflected, true);
    for (unsigned w = 8; w <= 64; ++w)
        for (bool reflected : {false, true})
            row("CRCModel w" + std::to_string(w) + (reflected ? " reflected" : " msb-first"),
                model(w, reflected, CrcPath::Automatic), true);
    std::printf("lowest ratio to the peer: %.2f (4096-byte updates), %.2f (whole)\n", worst[0], worst[1]);
    // What a processor with a narrower fold only would run, on this one.
    for (CrcPath fold : {CrcPath::Folding, CrcPath::Folding256})
        if (sumvane::crc::LoopSupported(fold))
            for (unsigned w : {32u, 64u})
                for (bool reflected : {false, true})
                    row("  w" + std::to_string(w) + (reflected ? " reflected, " : " msb-first, ") +
                            crc_loops::PathName(fold) + " forced",
                        model(w, reflected, fold), false);
    return sink == 42 ? 1 : 0;  // keeps the results alive
}

int RunRead(const char* path) {
    std::vector<unsigned char> buffer(kChunk);
    for (int rep = 0; rep < 3; ++rep) {
        uint64_t total = 0;
        const auto t0 = std::chrono::steady_clock::now();
#ifdef _WIN32
        HANDLE f = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return 2;
        DWORD n = 0;
        while (::ReadFile(f, buffer.data(), kChunk, &n, nullptr) && n) total += n;
        ::CloseHandle(f);
#else
        const int f = ::open(path, O_RDONLY);
        if (f < 0) return 2;
        ssize_t n;
        while ((n = ::read(f, buffer.data(), kChunk)) > 0) total += static_cast<uint64_t>(n);
        ::close(f);
#endif
        std::printf("read: bytes=%llu seconds=%.6f\n", static_cast<unsigned long long>(total), Seconds(t0));
        std::fflush(stdout);
    }
    return 0;
}

// Random bytes from a fixed seed (splitmix64), so every run sees the same data.
std::vector<uint8_t> RandomBytes(size_t size) {
    std::vector<uint8_t> b(size);
    uint64_t x = 0x5eed;
    for (size_t i = 0; i < size; i += 8) {
        uint64_t z = (x += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        for (size_t k = 0; k < 8 && i + k < size; ++k) b[i + k] = static_cast<uint8_t>(z >> (8 * k));
    }
    return b;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median seconds of `reps` calls of `run`.
template <typename Run>
double MedianSeconds(int reps, Run run) {
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        t.push_back(Seconds(t0));
    }
    return Median(t);
}

// A range of `length` bytes at `start` in a file with `margin` bytes on
// either side: what Ctrl+F reads around it, taken from the same random bytes.
Surroundings Around(const std::vector<uint8_t>& noise, uint64_t start, uint64_t length, uint64_t margin) {
    Surroundings s;
    s.fileSize = start + length + margin;
    s.before.assign(noise.begin(), noise.begin() + 8);
    s.after.assign(noise.begin() + 8, noise.begin() + 16);
    s.head.assign(noise.begin() + 16, noise.begin() + 80);
    s.foot.assign(noise.begin() + 80, noise.begin() + 144);
    return s;
}

void FeedPass(CChecksumPass& pass, const std::vector<uint8_t>& data, size_t length) {
    for (size_t at = 0; at < length; at += kChunk) pass.Update(data.data() + at, std::min(kChunk, length - at));
}

int RunWorkbench(size_t size, int reps, size_t fileSize) {
    // The file; the range is its first `size` bytes.
    fileSize = std::max(size, fileSize);
    const auto data = RandomBytes(fileSize);
    const uint64_t start = 0x1000, margin = 0x1000;
    const Surroundings around = Around(RandomBytes(144), start, size, margin);
    uint64_t sink = 0;
    auto value = [](const char* text) { return ParseClipboardValue(text).value; };
    const ReadValue v16 = value("0x906e"), v32 = value("0xcbf43926");
    const std::vector<Checksum> c16 = CandidatesFor(v16), c32 = CandidatesFor(v32);
    const std::vector<Checksum>& all = AllChecksums();
    auto counts = [](const std::vector<Checksum>& list) {
        const size_t crcs = static_cast<size_t>(
            std::count_if(list.begin(), list.end(), [](const Checksum& c) { return c.IsCrc(); }));
        const size_t sums = list.size() - crcs;
        return std::to_string(crcs) + (crcs == 1 ? " CRC + " : " CRCs + ") + std::to_string(sums) +
               (sums == 1 ? " checksum" : " checksums");
    };

    std::printf("%zu MiB of random bytes in %zu-byte updates, MB/s = 10^6 bytes per second, medians of %d runs\n",
                size >> 20, kChunk, reps);
    // The pass runs one CRC register per width, polynomial and input bit
    // order; reg-MB/s is those registers times the range over the time.
    auto registers = [](const std::vector<Checksum>& list) {
        std::vector<std::string> keys;
        for (const Checksum& c : list) {
            if (!c.IsCrc()) continue;
            keys.push_back(std::to_string(c.crc.width) + " " + std::to_string(c.crc.poly) +
                           (c.crc.refin ? "r" : ""));
        }
        std::sort(keys.begin(), keys.end());
        return static_cast<size_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
    };
    // The distinct registers of a list, as the pass's register bank takes them.
    auto membersOf = [](const std::vector<Checksum>& list) {
        std::vector<sumvane::crc::BankMember> members;
        for (const Checksum& c : list) {
            if (!c.IsCrc()) continue;
            const sumvane::crc::BankMember m{c.crc.width, c.crc.poly, c.crc.refin};
            if (std::none_of(members.begin(), members.end(), [&](const sumvane::crc::BankMember& o) {
                    return o.width == m.width && o.poly == m.poly && o.reflected == m.reflected;
                }))
                members.push_back(m);
        }
        return members;
    };
    auto bankOf = [&](const std::vector<Checksum>& list) {
        const auto members = membersOf(list);
        unsigned bits = 0;
        for (const auto& m : members) bits += m.width;
        return "bank: " + std::to_string(members.size()) + " registers of " + std::to_string(bits) + " bits in " +
               std::to_string(sumvane::crc::CRegisterBank(members).KernelCount()) + " kernels";
    };
    std::printf("%-42s %-32s %4s %10s %9s %10s\n", "row", "checksums", "regs", "ms", "MB/s", "reg-MB/s");
    auto row = [&](const char* name, const std::vector<Checksum>& list, const char* extra, double seconds) {
        const size_t regs = registers(list);
        std::printf("%-42s %-32s %4zu %10.3f %9.1f %10.1f\n", name, (counts(list) + extra).c_str(), regs,
                    seconds * 1e3, size / seconds / 1e6, static_cast<double>(regs) * size / seconds / 1e6);
        std::fflush(stdout);
        return seconds;
    };

    // The reference: one engine, as the module's hasher for this CRC.
    std::vector<Checksum> isoHdlc;
    for (const Checksum& c : all)
        if (c.name.rfind("CRC-32/ISO-HDLC ", 0) == 0) isoHdlc.push_back(c);
    if (isoHdlc.size() != 1 || c16.empty() || c32.empty()) {
        std::fprintf(stderr,
                     "engines_bench: the catalogue lacks CRC-32/ISO-HDLC or the values have no candidates\n");
        return 2;
    }
    row("CRC-32/ISO-HDLC engine alone (reference)", isoHdlc, ", TCRC32ANY",
        MedianSeconds(reps, [&] { sink += bench::Feed(bench::MakeTableReflected(), data.data(), size, kChunk); }));
    row("CRC-32/ISO-HDLC alone in a pass", isoHdlc, "", MedianSeconds(reps, [&] {
            CChecksumPass pass(isoHdlc, size, 0);
            FeedPass(pass, data, size);
            sink += pass.Value(0, 0);
        }));

    auto identify = [&](const ReadValue& v) {
        return MedianSeconds(reps, [&] {
            CChecksumPass pass(CandidatesFor(v), size, 8, kMaxHead);
            FeedPass(pass, data, size);
            sink += pass.Value(0, 0);
        });
    };
    const double i16 = row("Ctrl+I pass, 0x906e (16 bits)", c16, "", identify(v16));
    const double i32 = row("Ctrl+I pass, 0xcbf43926 (32 bits)", c32, "", identify(v32));
    const std::vector<Checksum> found = FindCandidates(std::nullopt);
    const double f = row("Ctrl+F pass + FindStoredLines", found, ", tail 8", MedianSeconds(reps, [&] {
                             CChecksumPass pass(found, size, 8, kMaxHead);
                             FeedPass(pass, data, size);
                             sink += FindStoredLines(pass, start, size, around).size();
                         }));
    std::printf("Ctrl+F / Ctrl+I (16 bits): %.2f (target at most 3); Ctrl+F / Ctrl+I (32 bits): %.2f\n", f / i16,
                f / i32);
    std::printf("Ctrl+I 16 bits %s; Ctrl+I 32 bits %s; Ctrl+F %s\n", bankOf(c16).c_str(), bankOf(c32).c_str(),
                bankOf(found).c_str());

    // The catalogue's registers alone, without the pass: one kernel each (the
    // pass's loop before the bank) against the bank that packs them into
    // kernels of up to 64 bits.
    {
        const std::vector<sumvane::crc::BankMember> members = membersOf(all);
        unsigned bits = 0;
        for (const auto& m : members) bits += m.width;
        const size_t packed = sumvane::crc::CRegisterBank(members).KernelCount();
        auto kernelRow = [&](const char* name, size_t kernels, double seconds) {
            std::printf("%-42s %4zu registers, %2zu kernels (%u bits) %10.3f ms %9.1f MB/s %10.1f reg-MB/s\n",
                        name, members.size(), kernels, bits, seconds * 1e3, size / seconds / 1e6,
                        static_cast<double>(members.size()) * size / seconds / 1e6);
            std::fflush(stdout);
        };
        kernelRow("catalogue registers, one kernel each", members.size(), MedianSeconds(reps, [&] {
                      std::vector<std::unique_ptr<const sumvane::crc::Kernel>> kernels;
                      std::vector<uint64_t> regs;
                      for (const auto& m : members) {
                          kernels.push_back(sumvane::crc::MakeKernel(m.width, m.poly, m.reflected));
                          regs.push_back(kernels.back()->FromModel(0));
                      }
                      sumvane::crc::CrcPath ran;
                      for (size_t at = 0; at < size; at += kChunk)
                          for (size_t k = 0; k < kernels.size(); ++k)
                              regs[k] = kernels[k]->Update(regs[k], data.data() + at, std::min(kChunk, size - at),
                                                           sumvane::crc::CrcPath::Automatic, ran);
                      for (uint64_t r : regs) sink += r;
                  }));
        kernelRow("catalogue registers in one bank", packed, MedianSeconds(reps, [&] {
                      sumvane::crc::CRegisterBank bank(members);
                      for (size_t at = 0; at < size; at += kChunk)
                          bank.Update(data.data() + at, std::min(kChunk, size - at));
                      for (size_t i = 0; i < members.size(); ++i) sink += bank.Register(i);
                  }));
    }

    // The scan of the whole file for stored values: 200 random values of 4
    // and 8 bytes, and the values a Ctrl+F pass over the range would look
    // for everywhere (every CRC of 32 and 64 bits and ADLER-32 at each of the
    // pass's lengths, each CRC also without its final xor).
    using sumvane::workbench::CValueScanner;
    using sumvane::workbench::ScanValue;
    auto scan = [&](const std::vector<ScanValue>& values, size_t piece) {
        return MedianSeconds(reps, [&] {
            CValueScanner s(values);
            for (size_t at = 0; at < fileSize; at += piece)
                s.Update(data.data() + at, std::min(piece, fileSize - at));
            sink += s.Hits().size();
        });
    };
    std::vector<ScanValue> random, stored;
    const auto seed = RandomBytes(200 * 8);
    for (size_t i = 0; i < 200; ++i) {
        uint64_t v;
        std::memcpy(&v, seed.data() + 8 * i, 8);
        random.push_back({v * 0x9E3779B97F4A7C15ull + 1, i % 2 ? 8u : 4u});  // not the data's own first bytes
    }
    {
        CChecksumPass pass(all, size, 8);
        FeedPass(pass, data, size);
        for (size_t i = 0; i < all.size(); ++i) {
            const Checksum& c = all[i];
            if ((c.width != 32 && c.width != 64) || (!c.IsCrc() && c.name != "ADLER-32")) continue;
            for (unsigned less = 0; less <= pass.Tail(); ++less) {
                stored.push_back({pass.Value(i, less), c.width / 8});
                if (c.IsCrc()) stored.push_back({~pass.Value(i, less), c.width / 8});
            }
        }
    }
    std::printf("\nvalue scan of the whole file, %zu MiB:\n", fileSize >> 20);
    auto scanRow = [&](const char* name, const std::vector<ScanValue>& values, size_t piece) {
        const double t = scan(values, piece);
        std::printf("  %-44s %4zu values %8zu-byte updates %10.3f ms %9.1f MB/s\n", name, values.size(), piece,
                    t * 1e3, fileSize / t / 1e6);
        std::fflush(stdout);
        return t;
    };
    scanRow("200 random values of 4 and 8 bytes", random, kChunk);
    scanRow("200 random values of 4 and 8 bytes", random, size_t{1} << 20);
    const double wide = scanRow("Ctrl+F's values of 32 and 64 bits", stored, kChunk);
    std::printf("(Ctrl+F + the scan of the whole file) / Ctrl+I (32 bits): %.2f\n", (f + wide) / i32);

    // Ctrl+F as it runs over a range in the middle of a file: the pass with
    // every candidate (the CRCs without their final xor too), the scan of the
    // whole file for the wide values, the places near the range. The file is
    // the FILE_MiB of random bytes when they hold the range twice, else 8
    // copies of the range (a 32-bit process has no room for more).
    {
        std::vector<uint8_t> copies;
        if (fileSize < 2 * size) {
            copies.reserve(8 * size);
            for (int k = 0; k < 8; ++k) copies.insert(copies.end(), data.begin(), data.begin() + size);
        }
        const std::vector<uint8_t>& file = copies.empty() ? data : copies;
        const uint64_t at = (file.size() / 2 - size / 2) & ~uint64_t{4095};
        const std::vector<Checksum> candidates = FindCandidates(std::nullopt);
        std::vector<ScanValue> wideValues;
        const double whole = row("Ctrl+F pass + whole-file scan", candidates, ", tail 8", MedianSeconds(reps, [&] {
                                     CChecksumPass pass(candidates, size, 8, kMaxHead);
                                     for (size_t k = 0; k < size; k += kChunk)
                                         pass.Update(file.data() + at + k, std::min(kChunk, size - k));
                                     const std::vector<ScanValue> values = WideValues(pass);
                                     wideValues = values;
                                     const Surroundings s = SurroundingsIn(file.data(), file.size(), at, size,
                                                                           values);
                                     sink += FindStoredLines(pass, at, size, s).size();
                                 }));
        const double scanAlone = MedianSeconds(reps, [&] {
            CValueScanner scanner(wideValues, kWideHitsPerValue);
            scanner.Update(file.data(), file.size());
            sink += scanner.Hits().size();
        });
        std::printf("  of which the scan of %zu MiB for %zu values: %.3f ms, %.1f MB/s\n", file.size() >> 20,
                    wideValues.size(), scanAlone * 1e3, file.size() / scanAlone / 1e6);
        // The same scan spread over the threads, as Ctrl+F runs it: over bytes
        // in memory, and gathered from 4096-byte updates as the module's read
        // feeds it (blocks scanned while the next is gathered).
        const unsigned threads = sumvane::workbench::ScanThreads();
        const double inMemory = MedianSeconds(reps, [&] {
            sink += sumvane::workbench::ScanInParallel(wideValues, kWideHitsPerValue, file.data(), file.size())
                        .hits.size();
        });
        const double gathered = MedianSeconds(reps, [&] {
            sumvane::workbench::CParallelScanner scanner(wideValues, kWideHitsPerValue);
            for (size_t k = 0; k < file.size(); k += kChunk)
                scanner.Update(file.data() + k, std::min(kChunk, file.size() - k));
            scanner.Finish();
            sink += scanner.Hits().size();
        });
        std::printf(
            "  the scan on %u threads, in memory: %.3f ms, %.1f MB/s; from %zu-byte updates: %.3f ms, "
            "%.1f MB/s\n",
            threads, inMemory * 1e3, file.size() / inMemory / 1e6, kChunk, gathered * 1e3,
            file.size() / gathered / 1e6);
        std::printf(
            "Ctrl+F with the whole file / Ctrl+I (32 bits): %.2f, / Ctrl+I (16 bits): %.2f (target at most 1.5)\n",
            whole / i32, whole / i16);
    }

    // Construction alone and FindStoredLines alone are far shorter: more runs.
    const int shortReps = std::max(reps, 101);
    auto build = [&](const std::vector<Checksum>& list, unsigned tail) {
        return MedianSeconds(shortReps, [&] {
            CChecksumPass pass(list, size, tail, kMaxHead);
            sink += pass.Tail();
        });
    };
    std::printf("\nconstruction alone (no data), medians of %d:\n", shortReps);
    std::printf("  Ctrl+I 16 bits (%s)  %9.1f us\n", counts(c16).c_str(), build(c16, v16.Bytes()) * 1e6);
    std::printf("  Ctrl+I 32 bits (%s)  %9.1f us\n", counts(c32).c_str(), build(c32, v32.Bytes()) * 1e6);
    std::printf("  Ctrl+F (%s)          %9.1f us\n", counts(all).c_str(), build(all, 8) * 1e6);

    std::printf("\nFindStoredLines alone over a completed Ctrl+F pass, medians of %d:\n", shortReps);
    for (size_t length : {size_t{9}, size_t{4096}, size_t{1} << 20, size}) {
        if (length > size) continue;
        CChecksumPass pass(AllChecksums(), length, 8, kMaxHead);
        FeedPass(pass, data, length);
        const Surroundings a = Around(RandomBytes(144), start, length, margin);
        size_t lines = 0;
        const double t = MedianSeconds(shortReps, [&] { lines = FindStoredLines(pass, start, length, a).size(); });
        std::printf("  range of %9zu bytes  %9.1f us  (%zu lines)\n", length, t * 1e6, lines);
        sink += lines;
    }
    return sink == 42 ? 1 : 0;  // keeps the results alive
}

int RunSolve(int reps) {
    using sumvane::workbench::CrcSample;
    using sumvane::workbench::SolveStatus;
    struct Case {
        const char* name;
        CrcParameters p;
        std::vector<size_t> lengths;
        double targetSeconds;  // 0: none
    };
    const CrcParameters ogg{32, 0x04c11db7, 0, 0, false, false};
    const Case cases[] = {
        {"32 bits (Ogg's CRC), 4096 4096 4000 bytes", ogg, {4096, 4096, 4000}, 1},
        {"32 bits (Ogg's CRC), 4096 4000 3900 bytes", ogg, {4096, 4000, 3900}, 1},
        {"32 bits (CRC-32/ISO-HDLC), 4096 4096 4000",
         {32, 0x04c11db7, ~0ull, ~0ull, true, true},
         {4096, 4096, 4000},
         1},
        {"32 bits (Ogg's CRC), 3 x 4096 bytes", ogg, {4096, 4096, 4096}, 0},
        {"32 bits (Ogg's CRC), 4 samples 4096 4096 4000 4000", ogg, {4096, 4096, 4000, 4000}, 0},
        {"64 bits (CRC-64/XZ), 4096 4096 4000 bytes",
         {64, 0x42f0e1eba9ea3693, ~0ull, ~0ull, true, true},
         {4096, 4096, 4000},
         0},
        {"16 bits (CRC-16/ARC), 4096 1024 bytes, search", {16, 0x8005, 0, 0, true, true}, {4096, 1024}, 2},
        {"16 bits (CRC-16/ARC), 64 40 bytes, search", {16, 0x8005, 0, 0, true, true}, {64, 40}, 2},
    };
    const auto noise = RandomBytes(64 << 10);
    std::printf("the CRC solver, medians of %d runs\n", reps);
    std::printf("%-52s %10s %8s  %s\n", "samples", "ms", "target", "found");
    for (const Case& c : cases) {
        std::vector<CrcSample> samples;
        size_t at = 0;
        for (size_t n : c.lengths) {
            std::vector<uint8_t> bytes(noise.begin() + static_cast<long>(at),
                                       noise.begin() + static_cast<long>(at + n));
            at += n;
            samples.push_back({bytes, CrcValue(c.p, bytes.data(), bytes.size()), c.p.width});
        }
        sumvane::workbench::SolveResult r;
        const double t = MedianSeconds(reps, [&] { r = sumvane::workbench::SolveCrc(samples); });
        std::string found;
        switch (r.status) {
        case SolveStatus::kSolved:
            found = std::to_string(r.count) + " sets, " + std::to_string(r.crcs) + " CRCs";
            break;
        case SolveStatus::kEqualLengthsOnly: found = std::to_string(r.count) + " polys, one length"; break;
        default: found = "status " + std::to_string(static_cast<int>(r.status));
        }
        char target[16] = "";
        if (c.targetSeconds) std::snprintf(target, sizeof(target), "%.0f", c.targetSeconds * 1e3);
        std::printf("%-52s %10.1f %8s  %s\n", c.name, t * 1e3, target, found.c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "--paths"))
        return RunPaths((argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 64) << 20);
    if (argc >= 3 && !std::strcmp(argv[1], "--read")) return RunRead(argv[2]);
    if (argc >= 2 && !std::strcmp(argv[1], "--in-cache"))
        return RunInCache(argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 64,
                          argc > 4 ? std::atof(argv[3]) : 0, argc > 4 ? std::atof(argv[4]) : 0);
    if (argc >= 2 && !std::strcmp(argv[1], "--solve"))
        return RunSolve(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    if (argc >= 2 && !std::strcmp(argv[1], "--workbench"))
        return RunWorkbench((argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 64) << 20,
                            argc > 3 ? std::max(1, std::atoi(argv[3])) : 3,
                            (argc > 4 ? static_cast<size_t>(std::max(1, std::atoi(argv[4]))) : 0) << 20);
    if (argc >= 4 && !std::strcmp(argv[1], "--file"))
        return RunFile(argv[2], std::strtoul(argv[3], nullptr, 0), argc > 4 ? std::atoi(argv[4]) : 3);
    const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 64;
    const std::string filter = argc > 2 ? argv[2] : "";
    const size_t size = (mib ? mib : 64) << 20;
    const size_t chunk = kChunk;
    const auto data = bench::Buffer(size);
    std::printf("%zu MiB in %zu-byte updates, MB/s = 10^6 bytes per second\n", size >> 20, chunk);
    uint64_t sink = 0;
    auto subjects = bench::Subjects();
#ifdef SUMVANE_BENCH_LIBS
    subjects.push_back({"zlib adler32", [](const uint8_t* d, size_t n, size_t piece) -> uint64_t {
                            uLong a = ::adler32(0, nullptr, 0);
                            for (size_t at = 0; at < n; at += piece)
                                a = ::adler32(a, d + at, static_cast<uInt>(n - at < piece ? n - at : piece));
                            return a;
                        }});
#endif
    for (const auto& s : subjects) {
        if (!filter.empty() && s.name.find(filter) == std::string::npos) continue;
        const auto t0 = std::chrono::steady_clock::now();
        sink += s.run(data.data(), data.size(), chunk);
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
        std::printf("%-30s %10.1f MB/s\n", s.name.c_str(), size / t.count() / 1e6);
        std::fflush(stdout);
    }
    return sink == 42 ? 1 : 0;  // keeps the results alive
}
