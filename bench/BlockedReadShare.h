// For benchmarks of reads that wait their whole timeout: the part of a core the
// process uses while it waits (near 0, unless something polls busily).
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

namespace kqbench {

inline double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs read() once per iteration; it returns whether the read timed out, as
// it must. Reports cpu_share, the process's CPU time over the time waited.
template <typename Read>
void measureBlockedReads(benchmark::State& state, Read read) {
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool timedOut = read();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuBefore;
        if (!timedOut) {
            state.SkipWithError("the read did not time out");
            break;
        }
    }
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}

}  // namespace kqbench
