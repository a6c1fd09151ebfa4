#!/usr/bin/env bash
# Builds the two fuzz targets with clang and the sanitizers and runs each for a set time:
#   fuzz/run.sh [build folder] [seconds per target]
# Inputs that crash are kept as hex files under fuzz/corpus/<target>/, where `make test` replays them.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:-$root/build-fuzz}"
seconds="${2:-600}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMARZOL_FUZZ=ON \
  "-DCMAKE_C_FLAGS=-fsanitize=address,undefined -fsanitize=fuzzer-no-link" \
  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined" >/dev/null
cmake --build "$build" --target fuzz_messages fuzz_tactic_batch fuzz_seeds

work="$build/fuzz-work"
mkdir -p "$work"
"$build/bin/fuzz_seeds" "$work/seeds-messages" "$work/seeds-tactic_batch"

status=0
for target in messages tactic_batch; do
  mkdir -p "$work/corpus-$target" "$work/crashes-$target"
  # The kept inputs join the seeds.
  for hex in "$here/corpus/$target"/*.hex; do
    [ -e "$hex" ] || continue
    xxd -r -p "$hex" > "$work/seeds-$target/kept-$(basename "$hex" .hex)"
  done
  echo "fuzzing $target for $seconds s"
  if ! "$build/bin/fuzz_$target" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/crashes-$target/" "$work/corpus-$target" "$work/seeds-$target"; then
    status=1
  fi
  for crash in "$work/crashes-$target"/*; do
    [ -e "$crash" ] || continue
    xxd -p "$crash" > "$here/corpus/$target/$(basename "$crash").hex"
    echo "kept $(basename "$crash") in fuzz/corpus/$target"
  done
done
exit $status
