// Throughput of every engine and of the reference loops, self-timed so that it
// builds wherever the module builds (the cross build has no Google Benchmark).
//
//   engines_bench [MiB] [filter]   default 64 MiB; filter: run subjects whose name contains it
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engines.h"

int main(int argc, char** argv) {
    const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 64;
    const std::string filter = argc > 2 ? argv[2] : "";
    const size_t size = (mib ? mib : 64) << 20;
    const size_t chunk = 4096;  // the module's read size for long ranges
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
