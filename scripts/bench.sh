#!/usr/bin/env bash
# Builds the benchmark preset and runs stowfold_bench: one table of
# stowfold-sweep's times beside the floor of a bare loop (10,000 and 100,000
# packages) and that loop with the undo journal's least work besides, the
# repeated-name indexes, the store with other programs' keys,
# the Qt window's log and the peak memory on a 1,000,000-line index. The
# built program is the column "built"; NAME=PATH adds another program's
# column before it (another build of stowfold-sweep, to compare with).
# Usage: scripts/bench.sh [--work DIR] [--sweep-only] [NAME=PATH]...
#   (default work folder /tmp, needs ~1 GB free; the large index goes to
#   /dev/shm when there is one; about 4 minutes a column; --sweep-only stops
#   after the rows of packages moving)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build >&2
cmake --preset bench >/dev/null
cmake --build --preset bench -j"$(nproc)" \
  --target stowfold_bench stowfold-sweep stowfold_qt_bench >&2
exec build/bench/bench/stowfold_bench --qt-bench built=build/bench/bench/stowfold_qt_bench \
  "$@" built=build/bench/cli/stowfold-sweep
