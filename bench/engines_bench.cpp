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
//   engines_bench --read PATH
//       a bare loop of 4096-byte reads of the file that hashes nothing
//       (ReadFile under Windows), three runs: `read: bytes=N seconds=S`
//   engines_bench --workbench [MiB] [REPS]
//       the results window's checksum passes over MiB (default 64) of random
//       bytes in memory, 4096-byte updates: Ctrl+I for a 16-bit and a 32-bit
//       value, Ctrl+F with its FindStoredLines, the engines' construction
//       alone, FindStoredLines alone over ranges of several lengths, and the
//       bare CRC-32/ISO-HDLC engine as the reference; medians of REPS runs
//       (default 3)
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
#include "hashers/factory.h"
#include "settings/presets.h"
#include "settings/settings.h"
#include "workbench/answers.h"
#include "workbench/checksum_pass.h"
#include "workbench/clipboard_value.h"
#include "workbench/value_scan.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef SUMVANE_BENCH_LIBS
#include <lzma.h>
#include <zlib.h>
#endif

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
    const CrcPath paths[] = {CrcPath::Reference, CrcPath::ByteTable, CrcPath::Slicing, CrcPath::Folding,
                             CrcPath::Automatic};
    std::printf("%zu MiB in %zu-byte updates, MB/s = 10^6 bytes per second; folding %s on this processor\n",
                size >> 20, kChunk, sumvane::crc::FoldingSupported() ? "available" : "NOT available");
    std::printf("%-30s %10s %10s %10s %10s %10s %9s\n", "engine", "reference", "byte-table", "slicing16",
                "folding", "automatic", "build-us");
    const char* const loopNames[] = {"automatic", "reference", "byte-table", "slicing16", "folding"};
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
        std::printf("%-30s %10s %10s %10s %10s %10.1f\n", name, "", "", "", "", size / Seconds(t0) / 1e6);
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

int RunWorkbench(size_t size, int reps) {
    const auto data = RandomBytes(size);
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
            CChecksumPass pass(CandidatesFor(v), size, 8);
            FeedPass(pass, data, size);
            sink += pass.Value(0, 0);
        });
    };
    const double i16 = row("Ctrl+I pass, 0x906e (16 bits)", c16, "", identify(v16));
    const double i32 = row("Ctrl+I pass, 0xcbf43926 (32 bits)", c32, "", identify(v32));
    const double f = row("Ctrl+F pass + FindStoredLines", all, ", tail 8", MedianSeconds(reps, [&] {
                             CChecksumPass pass(AllChecksums(), size, 8);
                             FeedPass(pass, data, size);
                             sink += FindStoredLines(pass, start, size, around).size();
                         }));
    std::printf("Ctrl+F / Ctrl+I (16 bits): %.2f (target at most 3)\n", f / i16);

    // Ctrl+F as it runs over a range in a file 8 times its size: the pass
    // with every candidate (the CRCs without their final xor too), the scan
    // of the whole file for the wide values, the places near the range.
    {
        std::vector<uint8_t> file;
        file.reserve(8 * size);
        for (int k = 0; k < 8; ++k) file.insert(file.end(), data.begin(), data.end());
        const uint64_t at = 3 * static_cast<uint64_t>(size);
        const std::vector<Checksum> candidates = FindCandidates(std::nullopt);
        size_t wide = 0;
        const double whole = row("Ctrl+F pass + whole-file scan (8x)", candidates, ", tail 8",
                                 MedianSeconds(reps, [&] {
                                     CChecksumPass pass(candidates, size, 8);
                                     FeedPass(pass, data, size);
                                     const std::vector<ScanValue> values = WideValues(pass);
                                     wide = values.size();
                                     const Surroundings s = SurroundingsIn(file.data(), file.size(), at, size,
                                                                           values);
                                     sink += FindStoredLines(pass, at, size, s).size();
                                 }));
        const double scan = MedianSeconds(reps, [&] {
            CValueScanner scanner(std::vector<ScanValue>(wide, ScanValue{0x1234567890abcdefull, 8}));
            scanner.Update(file.data(), file.size());
            sink += scanner.Hits().size();
        });
        std::printf("  of which the scan of %zu MiB for %zu values: %.3f ms, %.1f MB/s\n", file.size() >> 20, wide,
                    scan * 1e3, file.size() / scan / 1e6);
        std::printf(
            "Ctrl+F with the whole file / Ctrl+I (32 bits): %.2f, / Ctrl+I (16 bits): %.2f (target at most 1.5)\n",
            whole / i32, whole / i16);
    }

    // Construction alone and FindStoredLines alone are far shorter: more runs.
    const int shortReps = std::max(reps, 101);
    auto build = [&](const std::vector<Checksum>& list, unsigned tail) {
        return MedianSeconds(shortReps, [&] {
            CChecksumPass pass(list, size, tail);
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
        CChecksumPass pass(AllChecksums(), length, 8);
        FeedPass(pass, data, length);
        const Surroundings a = Around(RandomBytes(144), start, length, margin);
        size_t lines = 0;
        const double t = MedianSeconds(shortReps, [&] { lines = FindStoredLines(pass, start, length, a).size(); });
        std::printf("  range of %9zu bytes  %9.1f us  (%zu lines)\n", length, t * 1e6, lines);
        sink += lines;
    }
    return sink == 42 ? 1 : 0;  // keeps the results alive
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "--paths"))
        return RunPaths((argc > 2 ? static_cast<size_t>(std::atoi(argv[2])) : 64) << 20);
    if (argc >= 3 && !std::strcmp(argv[1], "--read")) return RunRead(argv[2]);
    if (argc >= 2 && !std::strcmp(argv[1], "--workbench"))
        return RunWorkbench((argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 64) << 20,
                            argc > 3 ? std::max(1, std::atoi(argv[3])) : 3);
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
