#!/usr/bin/env bash
# Builds Stowfold's window and starts it. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DSTOWFOLD_BUILD_TESTS=OFF >/dev/null
cmake --build build/app -j"$(nproc)" --target stowfold
exec build/app/ui/qt/stowfold "$@"
