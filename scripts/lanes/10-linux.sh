#!/usr/bin/env bash
# The Linux suites, the Qt window on the offscreen platform included.
set -euo pipefail
cd "$(dirname "$0")/../.."

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$(mktemp -d)"
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
ctest --test-dir build/default --output-on-failure -j"$(nproc)"
