#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, ASan and UBSan, and runs each
# one briefly ("smoke", in make test) or longer ("long").
set -euo pipefail
mode=${1:-smoke}
shopt -s nullglob
targets=(tests/fuzz/*.cpp)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
seconds=20
[ "$mode" = long ] && seconds=300
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
names=()
for t in "${targets[@]}"; do names+=("fuzz_$(basename "$t" .cpp)"); done
cmake --build build-fuzz -j "$(nproc)" --target "${names[@]}"
export QT_QPA_PLATFORM=offscreen
# Undefined behaviour fails a run, as a memory error does.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# AddressSanitizer keeps freed memory aside to catch late uses; with its default 256 MB the
# allocator's memory per block size keeps growing run after run (about 1.8 KB a run for the
# CUE target, 400 MB after 46,000 runs), while with none aside it stays flat. 16 MB still
# catches uses soon after a free and keeps an hour of fuzzing well inside its memory limit.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
for n in "${names[@]}"; do
  corpus="tests/fuzz/corpus/${n#fuzz_}"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "fuzz: $n for ${seconds}s"
  build-fuzz/fuzz/"$n" -max_total_time="$seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    tail -n 60 "$work.log"
    echo "fuzz: $n FAILED"
    exit 1
  }
  rm -rf "$work" "$work.log"
done
echo "fuzz: all targets ran clean"
