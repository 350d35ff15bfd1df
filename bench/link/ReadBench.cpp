// A raw read through libdevsdk.so that waits its whole timeout for a board
// that says nothing (not a test). Run it under kiosk-sim:
//   bin/kiosk-sim --board 09 -- bin/link_read_bench
// cpu_share is the part of a core the process used during the waits: near 0,
// unless the read polls busily.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>

#include "devlink.h"

namespace {

double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_BlockedRawRead(benchmark::State& state) {
    change_device_pid(0x0483, 0x5740);
    Device* handle = nullptr;
    if (open_device(100, &handle) != 0) {
        state.SkipWithError("no simulated board: run under kiosk-sim --board 09");
        return;
    }
    const int timeoutMs = static_cast<int>(state.range(0));
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        unsigned char buffer[3499];
        int length = 0;
        const int rc = raw_read(handle, buffer, &length, timeoutMs);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuBefore;
        if (rc != 230) {
            state.SkipWithError("the read did not time out");
            break;
        }
    }
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
    close_device(handle);
}
BENCHMARK(BM_BlockedRawRead)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
