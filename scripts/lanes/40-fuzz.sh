#!/usr/bin/env bash
# Short, bounded libFuzzer runs of each fuzz target over its seed corpus
# (regression inputs included). Fails when any target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${STOWFOLD_FUZZ_SECONDS:-60}"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=()
targets=()
for corpus in fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  mkdir -p "$work/$target/new" "$work/$target/crashes"
  # New inputs go to the scratch folder; the seed corpus in the tree is only read.
  build/fuzz/fuzz/"$target" -max_total_time="$seconds" -runs=5000000 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$target/crashes/" \
    "$work/$target/new" "$corpus" >"$work/$target/log" 2>&1 &
  pids+=("$!")
  targets+=("$target")
done

failed=0
for i in "${!pids[@]}"; do
  target="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $target: $(grep -E '^#[0-9]+.*DONE' "$work/$target/log" | tail -1)"
  else
    failed=1
    echo "fuzz $target: FAILED; the input is kept in fuzz/corpus/$target/ once fixed" >&2
    tail -60 "$work/$target/log" >&2
    for crash in "$work/$target/crashes/"*; do
      [ -e "$crash" ] && { echo "input $crash:" >&2; od -c "$crash" | head -20 >&2; }
    done
  fi
done
exit "$failed"
