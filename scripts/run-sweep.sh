#!/usr/bin/env bash
# Builds the command-line front end stowfold-sweep and runs it with the
# arguments given. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build >&2
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DSTOWFOLD_BUILD_TESTS=OFF >/dev/null
cmake --build build/app -j"$(nproc)" --target stowfold-sweep >&2
exec build/app/cli/stowfold-sweep "$@"
