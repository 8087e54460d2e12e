#!/usr/bin/env bash
# Builds the fuzz targets of Tests/Fuzz with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in their own build folder and runs each for
# SECONDS on a scratch copy of its seed corpus, several at once.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     TARGET: VCardFuzzer or just VCard
#
# Environment: BUILD_DIR (default build-fuzz), KR_FUZZ_JOBS (targets at once,
# default nproc-2), KR_FUZZ_SEED and KR_FUZZ_RUNS (a fixed seed and number of
# inputs, for a run that is the same everywhere), KR_FUZZ_KEEP_GOING=1 (carry
# on past a finding, in libFuzzer's fork mode, to see more than the first).
# Prints per target the inputs run and what it found; exits non-zero when any
# target crashed, leaked, ran out of memory or timed out. Reproducers are kept under $BUILD_DIR/fuzz-runs/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_PER_TARGET=60
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then
  SECONDS_PER_TARGET=$1
  shift
fi

# The project's libraries come with scripts/setup.sh; the fuzz build also needs
# clang's fuzzer runtime and linker.
scripts/install-packages.sh clang lld libclang-rt-14-dev

BUILD_DIR=${BUILD_DIR:-build-fuzz}
JOBS=${KR_FUZZ_JOBS:-$(( $(nproc) > 3 ? $(nproc) - 2 : 1 ))}

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do
    t=${t%Fuzzer}Fuzzer
    [ -f "Tests/Fuzz/$t.cpp" ] || { echo "no fuzz target $t (Tests/Fuzz/$t.cpp)" >&2; exit 2; }
    targets+=("$t")
  done
else
  for src in Tests/Fuzz/*Fuzzer.cpp; do
    t=$(basename "$src" .cpp)
    targets+=("$t")
  done
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKR_BUILD_FUZZ=ON -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=OFF -DKR_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target "${targets[@]}"

RUNS="$BUILD_DIR/fuzz-runs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Options of a target from Tests/Fuzz/<target>.options ("name = value" lines).
target_options() {
  local file="Tests/Fuzz/$1.options"
  [ -f "$file" ] || return 0
  sed -n 's/^[[:space:]]*\([a-z_]*\)[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*$/-\1=\2/p' "$file"
}

run_target() {
  local t=$1 dir="$RUNS/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus" "$dir/findings"
  # A scratch copy: what the run adds never lands in the checked-in corpus.
  if [ -d "Tests/Fuzz/corpus/$t" ]; then cp -R "Tests/Fuzz/corpus/$t/." "$dir/corpus/"; fi
  local mode=()
  # A fixed seed and a fixed number of inputs make a run the same on every
  # machine, however fast: CI's short run is one.
  if [ -n "${KR_FUZZ_SEED:-}" ]; then mode+=(-seed="$KR_FUZZ_SEED"); fi
  if [ -n "${KR_FUZZ_RUNS:-}" ]; then mode+=(-runs="$KR_FUZZ_RUNS"); fi
  if [ "${KR_FUZZ_KEEP_GOING:-}" = "1" ]; then
    mode+=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  # shellcheck disable=SC2046
  "$BUILD_DIR/Tests/Fuzz/$t" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$dir/findings/" $(target_options "$t") "${mode[@]}" \
    "$dir/corpus" >"$dir/log.txt" 2>&1 || true
}

mkdir -p "$RUNS"
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$t" &
  running=$((running + 1))
done
wait || true

status=0
printf '%-28s %12s  %s\n' "target" "executions" "result"
for t in "${targets[@]}"; do
  dir="$RUNS/$t"
  log="$dir/log.txt"
  execs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log" | tail -n 1)
  if [ -z "$execs" ]; then
    # Fork mode reports progress lines "#N: cov: ...".
    execs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$log" | tail -n 1)
  fi
  findings=()
  while IFS= read -r f; do findings+=("$f"); done < <(
    find "$dir/findings" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | sort)
  if [ ${#findings[@]} -eq 0 ]; then
    printf '%-28s %12s  %s\n' "$t" "${execs:-?}" "nothing found"
  else
    status=1
    printf '%-28s %12s  %s\n' "$t" "${execs:-?}" "FOUND ${#findings[@]} (log: $log)"
    for f in "${findings[@]}"; do
      printf '%-28s %12s    %s\n' "" "" "$f"
      # What a crash or leak broke, read again from the reproducer.
      case "$(basename "$f")" in
        crash-*|leak-*)
          why=$("$BUILD_DIR/Tests/Fuzz/$t" -runs=1 "$f" 2>&1 | grep -a -m1 -A1 \
                 -e '==FUZZ CHECK FAILED==' -e 'runtime error' -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' \
                 | tr '\n' ' ' | cut -c1-160 || true)
          printf '%-28s %12s      %s\n' "" "" "${why:-(no reason printed)}"
          ;;
      esac
    done
  fi
done
exit $status
