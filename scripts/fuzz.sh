#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, ASan and UBSan, and runs each
# one briefly ("smoke", in make test) or longer ("long"), or only builds them ("build").
set -euo pipefail
mode=${1:-smoke}
shopt -s nullglob
targets=(tests/fuzz/*.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
# The smoke run starts from a fixed seed, so that make test explores the same inputs first from
# run to run and its verdict follows the code, not chance; the long run varies its seed.
seconds=20 seed=(-seed=1)
[ "$mode" = long ] && seconds=300 seed=()
# Optimised as fuzzing builds usually are: -O1, with line tables for the reports' stacks,
# which takes about a quarter less compiler time than -O2 with full debug information.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" >/dev/null
names=()
for t in "${targets[@]}"; do names+=("fuzz_$(basename "$t" .cpp)"); done
cmake --build build-fuzz -j "$(nproc)" --target "${names[@]}"
[ "$mode" = build ] && exit 0
export QT_QPA_PLATFORM=offscreen
# Undefined behaviour fails a run, as a memory error does.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Two settings keep an hour of fuzzing flat in memory. AddressSanitizer keeps freed memory
# aside to catch late uses; with its default 256 MB the allocator's memory per block size keeps
# growing run after run (about 1.8 KB a run for the CUE target), while 16 MB still catches uses
# soon after a free. And it records the call stack of every allocation in a store that never
# shrinks: its fast unwinder walks frame pointers, which the system's Qt libraries do not keep,
# so past the first frames each stack holds stray values, every run adds new ones (about 5 KB a
# run for the equalizer target, gigabytes within the hour). Only the allocating function and
# its caller are kept, which repeat from run to run; a report still shows the full stack of the
# faulty access.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=2}
# Leaks inside system libraries that keep no frame pointers (see the file).
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
# As many targets at a time as there are cores, each for its own time.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
run() {
  local n=$1 corpus="tests/fuzz/corpus/${1#fuzz_}" work
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $n for ${seconds}s"
  if build-fuzz/fuzz/"$n" -max_total_time="$seconds" "${seed[@]}" -print_final_stats=1 "$work" >"$work.log" 2>&1; then
    echo "fuzz: $n clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work.log" | grep -o '[0-9]*$') runs"
  else
    { tail -n 60 "$work.log"; echo "fuzz: $n FAILED"; } >"$results/$n"
  fi
  rm -rf "$work" "$work.log"
}
for n in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  run "$n" &
done
wait
failed=("$results"/*)
if [ ${#failed[@]} -gt 0 ]; then
  cat "${failed[@]}"
  exit 1
fi
echo "fuzz: all targets ran clean"
