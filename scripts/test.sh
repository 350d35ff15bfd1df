#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, warnings
# fatal, and runs every test (tree build/test); then the clang tree (build/fuzz: the fuzz
# targets, and the web layer and simulator under clang's thread-safety analysis) and the
# Debian packages (build/package). A sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-deps.sh

source scripts/ccache-launcher.sh

build=${KQ_TEST_BUILD_DIR:-build/test}
cmake --preset test -B "$build" "${launcher[@]}"
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
log="$build/ctest-output.txt"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 600 | tee "$log"

# A skipped test proved nothing: CI skips none. KQ_ALLOW_SKIPS=1 lets a developer's
# machine without a font, zbarimg or root through.
skipped=$(grep -E '\(Skipped\)$' "$log" || true)
if [ -n "$skipped" ]; then
  echo "Skipped tests:"
  echo "$skipped"
  if [ "${KQ_ALLOW_SKIPS:-0}" != 1 ]; then
    echo "test.sh: tests were skipped (set KQ_ALLOW_SKIPS=1 to accept that locally)" >&2
    exit 1
  fi
fi

# Every benchmark runs once, briefly, so it keeps building and running; no figure
# is checked here.
for bench in "$build"/bin/*_bench; do
  [ -x "$bench" ] || continue
  case "$(basename "$bench")" in
    sim_exchange_bench)
      line="$(cd "$build" && pwd)/ksim-bench-serial"
      KSIM_BENCH_SERIAL="$line" "$build/bin/kiosk-sim" --speed 0 --board 09 --serial "$line:09" \
        -- "$bench" --benchmark_min_time=0.01 ;;
    link_read_bench)
      "$build/bin/kiosk-sim" --speed 0 --board 09 -- "$bench" --benchmark_min_time=0.01 ;;
    *) "$bench" --benchmark_min_time=0.01 ;;
  esac
done

# The clang tree: the fuzz targets, each run for a few seconds, and the SDK, web layer and
# simulator, whose lock annotations fail the build when a guarded member is used unlocked.
fuzz=${KQ_FUZZ_BUILD_DIR:-build/fuzz}
cmake --preset fuzz -B "$fuzz" "${launcher[@]}"
cmake --build "$fuzz" -j"$(nproc)"
ctest --test-dir "$fuzz" --output-on-failure --no-tests=error

# Packages: built from a release tree, checked with lintian and in a scratch root.
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
KQ_PACKAGE_BUILD_DIR=${KQ_PACKAGE_BUILD_DIR:-build/package} bash tests/packaging/check-packages.sh
