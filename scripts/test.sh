#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test:
#   1. all unit tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   2. the thread tests again under ThreadSanitizer;
#   3. each benchmark once with a tiny minimum time (Release), to prove it still runs;
#   4. each libFuzzer target for its few seconds (clang), several side by side.
# Each step prints its wall time when it ends, and the run ends with all of them, so a change
# that slows the run shows at once.
# Build folders live in build/ under the checkout; set DOZO_BUILD_ROOT to move them.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)

STEPS=()
STEP=""
STEP_START=0
RUN_START=$(date +%s)
fmt_secs() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
step() {  # name: ends the running step and starts the next
  step_end
  STEP=$1
  STEP_START=$(date +%s)
}
step_end() {
  [ -n "$STEP" ] || return 0
  local secs=$(( $(date +%s) - STEP_START ))
  STEPS+=("$(printf '%-34s %s' "$STEP" "$(fmt_secs $secs)")")
  echo "-- $STEP: $(fmt_secs $secs)"
  STEP=""
}
summary() {
  step_end
  echo "== wall time of each step"
  local s
  for s in "${STEPS[@]}"; do echo "   $s"; done
  echo "   $(printf '%-34s %s' "total" "$(fmt_secs $(( $(date +%s) - RUN_START )))")"
}
# A failing run shows where its time went too.
trap 'rc=$?; if [ $rc -ne 0 ]; then [ -z "$STEP" ] || echo "-- $STEP failed"; summary; fi' EXIT

step "setup"
bash scripts/setup.sh

OUT=${DOZO_BUILD_ROOT:-$ROOT/build}
JOBS=${DOZO_JOBS:-$(nproc)}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

# The compiler cache: paths are hashed relative to the folder that holds both the checkout and the
# build folders, and not the folder a compile runs in, so a fresh clone elsewhere hits what an
# earlier run left. (The build adds the settings its precompiled headers need.)
if command -v ccache > /dev/null; then
  base=$ROOT
  while [ "$base" != "/" ] && [ "${OUT#"$base"/}" = "$OUT" ]; do base=$(dirname "$base"); done
  export CCACHE_BASEDIR=$base
  export CCACHE_NOHASHDIR=1
  # Four trees of sanitizer objects need more than ccache's default 5 GB to stay for the next run.
  size=$(ccache -k max_size 2>/dev/null || echo 0)
  case "$size" in
    *G) [ "${size%%.*}" -ge 20 ] 2>/dev/null || export CCACHE_MAXSIZE=20G ;;
    *T) ;;
    *) export CCACHE_MAXSIZE=20G ;;
  esac
fi

configure() {  # dir, extra args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
}

echo "== unit tests (ASan + UBSan)"
step "asan: configure and build"
configure "$OUT/asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" -DDOZO_SANITIZE=address,undefined -DDOZO_SHARED_LIBS=ON
cmake --build "$OUT/asan" -j "$JOBS"
step "asan: tests"
ctest --test-dir "$OUT/asan" -j "$JOBS" --output-on-failure | tee "$OUT/asan/ctest.out"
UNIT_TESTS=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$OUT/asan/ctest.out" | tail -n1)
# Each stage's tree goes once it has passed: together they would not fit a small disk.
mv "$OUT/asan/ctest.out" "$OUT/asan.ctest.out" && rm -rf "$OUT/asan"

echo "== thread tests (TSan)"
step "tsan: configure and build"
configure "$OUT/tsan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-O1 -g1" -DDOZO_SANITIZE=thread -DDOZO_SHARED_LIBS=ON
cmake --build "$OUT/tsan" -j "$JOBS" --target thread_tests
step "tsan: tests"
# ThreadSanitizer's shadow memory can collide with a randomised mapping at start-up; without
# address randomisation it never does.
NORAND=""
setarch "$(uname -m)" -R true 2>/dev/null && NORAND="setarch $(uname -m) -R"
$NORAND ctest --test-dir "$OUT/tsan" -j "$JOBS" -L thread --output-on-failure --no-tests=ignore | tee "$OUT/tsan/ctest.out"
THREAD_TESTS=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$OUT/tsan/ctest.out" | tail -n1)
mv "$OUT/tsan/ctest.out" "$OUT/tsan.ctest.out" && rm -rf "$OUT/tsan"

echo "== benchmarks (Release, one short run each)"
step "bench: configure and build"
configure "$OUT/bench" -DCMAKE_BUILD_TYPE=Release -DDOZO_BUILD_TESTS=OFF -DDOZO_BUILD_BENCH=ON
cmake --build "$OUT/bench" -j "$JOBS" --target benchmarks
step "bench: runs"
while read -r b; do
  [ -n "$b" ] || continue
  exe=$(find "$OUT/bench" -type f -name "$b" -perm -u+x | head -n1)
  echo "-- $b"
  "$exe" --benchmark_min_time=0.001 > "$OUT/bench/$b.out" 2>&1 || { cat "$OUT/bench/$b.out"; exit 1; }
done < "$OUT/bench/benchmarks.txt"
rm -rf "$OUT/bench"

echo "== fuzz targets (clang, libFuzzer)"
step "fuzz: configure and build"
configure "$OUT/fuzz" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-O1 -g1" -DDOZO_BUILD_TESTS=OFF -DDOZO_BUILD_FUZZ=ON
cmake --build "$OUT/fuzz" -j "$JOBS" --target fuzzers
step "fuzz: runs"
# Each target runs for its own fixed time on one core, so they run side by side: as many at once
# as there are jobs, and no more than the memory holds at each one's limit of 2 GB.
avail_mb=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo 2>/dev/null || echo 0)
FUZZ_JOBS=$JOBS
[ "${avail_mb:-0}" -gt 0 ] && [ $(( avail_mb / 2048 )) -lt "$FUZZ_JOBS" ] && FUZZ_JOBS=$(( avail_mb / 2048 ))
[ "$FUZZ_JOBS" -ge 1 ] || FUZZ_JOBS=1
run_fuzzer() {  # name seconds max_len
  local f=$1 secs=$2 maxlen=$3
  local exe corpus seeds lenopt
  exe=$(find "$OUT/fuzz" -type f -name "$f" -perm -u+x | head -n1)
  corpus="$OUT/fuzz/corpus-$f"; mkdir -p "$corpus"
  seeds="$ROOT/fuzz/seeds/$f"; [ -d "$seeds" ] || seeds=""
  lenopt=""; [ "${maxlen:-0}" -gt 0 ] && lenopt="-max_len=$maxlen"
  echo "-- $f (${secs}s${lenopt:+, $lenopt})"
  "$exe" -seed=1 -artifact_prefix="$OUT/fuzz/" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 $lenopt "$corpus" $seeds \
    > "$OUT/fuzz/$f.log" 2>&1 || touch "$OUT/fuzz/$f.failed"
}
# The longest first, so the short ones fill in beside them.
sort -k2,2nr "$OUT/fuzz/fuzzers.txt" > "$OUT/fuzz/fuzzers.sorted"
while read -r f secs maxlen; do
  [ -n "$f" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "$FUZZ_JOBS" ]; do wait -n || true; done
  run_fuzzer "$f" "$secs" "${maxlen:-0}" &
done < "$OUT/fuzz/fuzzers.sorted"
wait
failed=0
while read -r f secs maxlen; do
  [ -n "$f" ] || continue
  if [ -e "$OUT/fuzz/$f.failed" ]; then
    echo "-- $f failed:"; tail -n 60 "$OUT/fuzz/$f.log"; failed=1
  fi
done < "$OUT/fuzz/fuzzers.txt"
[ "$failed" -eq 0 ] || exit 1

summary
echo "== all green"
echo "${UNIT_TESTS:-0} unit tests and ${THREAD_TESTS:-0} thread tests under sanitizers; benchmarks and fuzz targets ran"
echo "$(( ${UNIT_TESTS:-0} + ${THREAD_TESTS:-0} )) passed, 0 failed"
