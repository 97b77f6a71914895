#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test:
#   1. all unit tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. the thread tests again under ThreadSanitizer;
#   3. each benchmark once with a tiny minimum time (Release), to prove it still runs;
#   4. each libFuzzer target for its few seconds (clang).
# Build folders live in build/ under the checkout; set DOZO_BUILD_ROOT to move them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
bash scripts/setup.sh

OUT=${DOZO_BUILD_ROOT:-$ROOT/build}
JOBS=${DOZO_JOBS:-$(nproc)}
mkdir -p "$OUT"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure() {  # dir, extra args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
}

echo "== unit tests (ASan + UBSan)"
configure "$OUT/asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" -DDOZO_SANITIZE=address,undefined -DDOZO_SHARED_LIBS=ON
cmake --build "$OUT/asan" -j "$JOBS"
ctest --test-dir "$OUT/asan" -j "$JOBS" --output-on-failure | tee "$OUT/asan/ctest.out"
UNIT_TESTS=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$OUT/asan/ctest.out" | tail -n1)
# Each stage's tree goes once it has passed: together they would not fit a small disk.
mv "$OUT/asan/ctest.out" "$OUT/asan.ctest.out" && rm -rf "$OUT/asan"

echo "== thread tests (TSan)"
configure "$OUT/tsan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" -DDOZO_SANITIZE=thread -DDOZO_SHARED_LIBS=ON
cmake --build "$OUT/tsan" -j "$JOBS" --target thread_tests
# ThreadSanitizer's shadow memory can collide with a randomised mapping at start-up; without
# address randomisation it never does.
NORAND=""
setarch "$(uname -m)" -R true 2>/dev/null && NORAND="setarch $(uname -m) -R"
$NORAND ctest --test-dir "$OUT/tsan" -j "$JOBS" -L thread --output-on-failure --no-tests=ignore | tee "$OUT/tsan/ctest.out"
THREAD_TESTS=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$OUT/tsan/ctest.out" | tail -n1)
mv "$OUT/tsan/ctest.out" "$OUT/tsan.ctest.out" && rm -rf "$OUT/tsan"

echo "== benchmarks (Release, one short run each)"
configure "$OUT/bench" -DCMAKE_BUILD_TYPE=Release -DDOZO_BUILD_TESTS=OFF -DDOZO_BUILD_BENCH=ON
cmake --build "$OUT/bench" -j "$JOBS" --target benchmarks
while read -r b; do
  [ -n "$b" ] || continue
  exe=$(find "$OUT/bench" -type f -name "$b" -perm -u+x | head -n1)
  echo "-- $b"
  "$exe" --benchmark_min_time=0.001 > "$OUT/bench/$b.out" 2>&1 || { cat "$OUT/bench/$b.out"; exit 1; }
done < "$OUT/bench/benchmarks.txt"
rm -rf "$OUT/bench"

echo "== fuzz targets (clang, libFuzzer)"
configure "$OUT/fuzz" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-O1 -g" -DDOZO_BUILD_TESTS=OFF -DDOZO_BUILD_FUZZ=ON
cmake --build "$OUT/fuzz" -j "$JOBS" --target fuzzers
while read -r f secs maxlen; do
  [ -n "$f" ] || continue
  exe=$(find "$OUT/fuzz" -type f -name "$f" -perm -u+x | head -n1)
  corpus="$OUT/fuzz/corpus-$f"; mkdir -p "$corpus"
  seeds="$ROOT/fuzz/seeds/$f"; [ -d "$seeds" ] || seeds=""
  lenopt=""; [ "${maxlen:-0}" -gt 0 ] && lenopt="-max_len=$maxlen"
  echo "-- $f (${secs}s${lenopt:+, $lenopt})"
  "$exe" -seed=1 -artifact_prefix="$OUT/fuzz/" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 $lenopt "$corpus" $seeds \
    > "$OUT/fuzz/$f.log" 2>&1 || { tail -n 60 "$OUT/fuzz/$f.log"; exit 1; }
done < "$OUT/fuzz/fuzzers.txt"

echo "== all green"
echo "${UNIT_TESTS:-0} unit tests and ${THREAD_TESTS:-0} thread tests under sanitizers; benchmarks and fuzz targets ran"
echo "$(( ${UNIT_TESTS:-0} + ${THREAD_TESTS:-0} )) passed, 0 failed"
