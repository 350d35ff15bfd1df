// Round trips through the simulated kiosk, and what a read waiting for nothing
// costs the CPU (not a test). Run it under kiosk-sim:
//   bin/kiosk-sim --board 09 --serial /tmp/ksim-bench:09 -- bin/sim_exchange_bench
// USB exchanges go through the system libusb, the serial one through the pty.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <libusb-1.0/libusb.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "BlockedReadShare.h"
#include "BoardHostFrames.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Board {
    libusb_context* ctx = nullptr;
    libusb_device_handle* handle = nullptr;
    Board() {
        libusb_init(&ctx);
        handle = libusb_open_device_with_vid_pid(ctx, 0x0483, 0x5740);
        // The board's HID interface is bound to the system's driver until detached.
        if (handle) libusb_set_auto_detach_kernel_driver(handle, 1);
        if (handle && libusb_claim_interface(handle, 0) != 0) {
            libusb_close(handle);
            handle = nullptr;
        }
    }
    ~Board() {
        if (handle) {
            libusb_release_interface(handle, 0);
            libusb_close(handle);
        }
        libusb_exit(ctx);
    }
    // One frame out in reports, one reply block back; false on any failure.
    bool exchange(const Bytes& frame) {
        if (kqtest::sendUsbFrame(handle, frame) != 0) return false;
        size_t got = 0, want = 0;
        do {
            unsigned char r[64];
            int done = 0;
            if (libusb_interrupt_transfer(handle, 0x81, r, 64, &done, 500) != 0) return false;
            if (got == 0) want = r[2] ? r[2] : static_cast<size_t>(r[3] | r[4] << 8);
            got += r[1];
        } while (got < want);
        return true;
    }
};

void BM_UsbExchange(benchmark::State& state) {
    Board board;
    if (!board.handle) {
        state.SkipWithError("no simulated board: run under kiosk-sim --board 09");
        return;
    }
    Bytes frame = kqtest::requestFrame(1, 0x1002, Bytes(static_cast<size_t>(state.range(0)), 0x5A));
    for (auto _ : state) {
        if (!board.exchange(frame)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_UsbExchange)->Arg(1)->Arg(291)->Unit(benchmark::kMicrosecond);

// A read that waits its whole timeout for a reply that never comes. cpu_share
// is the part of a core the process used meanwhile, libusb's event handling
// included: near 0, unless something polls busily.
void BM_BlockedUsbRead(benchmark::State& state) {
    Board board;
    if (!board.handle) {
        state.SkipWithError("no simulated board: run under kiosk-sim --board 09");
        return;
    }
    const auto timeoutMs = static_cast<unsigned>(state.range(0));
    kqbench::measureBlockedReads(state, [&board, timeoutMs] {
        unsigned char report[64];
        int done = 0;
        return libusb_interrupt_transfer(board.handle, 0x81, report, 64, &done, timeoutMs) ==
               LIBUSB_ERROR_TIMEOUT;
    });
}
BENCHMARK(BM_BlockedUsbRead)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SerialExchange(benchmark::State& state) {
    // KSIM_BENCH_SERIAL names another line, so that two runs do not share one.
    const char* line = std::getenv("KSIM_BENCH_SERIAL");
    int fd = open(line != nullptr ? line : "/tmp/ksim-bench", O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        state.SkipWithError("no serial board: run with --serial /tmp/ksim-bench:09");
        return;
    }
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    Bytes frame = kqtest::requestFrame(1, 0x1002, {0x00});
    for (auto _ : state) {
        if (write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) break;
        size_t got = 0;
        unsigned char buf[64];
        while (got < 13) {  // AA BB 09 00, package, command, state, three sensor bytes, check
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 500) <= 0) {
                state.SkipWithError("no reply");
                close(fd);
                return;
            }
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) got += static_cast<size_t>(n);
        }
    }
    close(fd);
}
BENCHMARK(BM_SerialExchange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
