// The same subjects as engines_bench, under Google Benchmark (native builds).
#include <benchmark/benchmark.h>

#include "engines.h"

namespace {

const std::vector<uint8_t>& Data() {
    static const auto d = bench::Buffer(size_t{64} << 20);
    return d;
}

void Run(benchmark::State& state, const bench::Subject& s) {
    const auto& d = Data();
    for (auto _ : state) benchmark::DoNotOptimize(s.run(d.data(), d.size(), 4096));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.size()));
}

const bool kRegistered = [] {
    for (const auto& s : bench::Subjects())
        benchmark::RegisterBenchmark(s.name.c_str(), Run, s)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
