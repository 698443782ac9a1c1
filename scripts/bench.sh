#!/usr/bin/env bash
# Builds the benchmark preset and runs stowfold_bench, which prints the
# sweep's time beside its floor and its peak memory on a 1,000,000-line index.
# Usage: scripts/bench.sh [work-folder]   (default /tmp; needs ~1 GB free)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build >&2
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" --target stowfold_bench >&2
exec build/bench/bench/stowfold_bench "$@"
