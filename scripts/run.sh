#!/usr/bin/env bash
# Builds Stowfold's window and starts it. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake --preset app >/dev/null
cmake --build --preset app -j"$(nproc)" --target stowfold
exec build/app/ui/qt/stowfold "$@"
