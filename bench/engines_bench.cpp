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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engines.h"
#include "hashers/factory.h"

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
    CurrentSettings = CSettings::Defaults();
    uint64_t sink = 0;
    for (int rep = 0; rep < reps; ++rep) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::unique_ptr<CHasher>> hashers;
        for (unsigned i = 0; i < AlgorithmCount; ++i)
            if (mask & (1ul << i)) hashers.push_back(CreateHasher(i));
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

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 4 && !std::strcmp(argv[1], "--file"))
        return RunFile(argv[2], std::strtoul(argv[3], nullptr, 0), argc > 4 ? std::atoi(argv[4]) : 3);
    const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 64;
    const std::string filter = argc > 2 ? argv[2] : "";
    const size_t size = (mib ? mib : 64) << 20;
    const size_t chunk = kChunk;
    const auto data = bench::Buffer(size);
    std::printf("%zu MiB in %zu-byte updates, MB/s = 10^6 bytes per second\n", size >> 20, chunk);
    uint64_t sink = 0;
    for (const auto& s : bench::Subjects()) {
        if (!filter.empty() && s.name.find(filter) == std::string::npos) continue;
        const auto t0 = std::chrono::steady_clock::now();
        sink += s.run(data.data(), data.size(), chunk);
        const std::chrono::duration<double> t = std::chrono::steady_clock::now() - t0;
        std::printf("%-30s %10.1f MB/s\n", s.name.c_str(), size / t.count() / 1e6);
        std::fflush(stdout);
    }
    return sink == 42 ? 1 : 0;  // keeps the results alive
}
