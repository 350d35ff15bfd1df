// A raw read through libdevsdk.so that waits its whole timeout for a board
// that says nothing (not a test). Run it under kiosk-sim:
//   bin/kiosk-sim --board 09 -- bin/link_read_bench
// cpu_share is the part of a core the process used during the waits: near 0,
// unless the read polls busily.
#include <benchmark/benchmark.h>

#include "BlockedReadShare.h"
#include "devlink.h"

namespace {

void BM_BlockedRawRead(benchmark::State& state) {
    change_device_pid(0x0483, 0x5740);
    Device* handle = nullptr;
    if (open_device(100, &handle) != 0) {
        state.SkipWithError("no simulated board: run under kiosk-sim --board 09");
        return;
    }
    const int timeoutMs = static_cast<int>(state.range(0));
    kqbench::measureBlockedReads(state, [handle, timeoutMs] {
        unsigned char buffer[3499];
        int length = 0;
        return raw_read(handle, buffer, &length, timeoutMs) == 230;
    });
    close_device(handle);
}
BENCHMARK(BM_BlockedRawRead)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
