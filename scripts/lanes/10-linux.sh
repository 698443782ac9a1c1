#!/usr/bin/env bash
# The Linux suites, the Qt window on the offscreen platform included.
set -euo pipefail
cd "$(dirname "$0")/../.."

runtime_dir="$(mktemp -d)"
trap 'rm -rf "$runtime_dir"' EXIT
export XDG_RUNTIME_DIR="$runtime_dir"
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
ctest --preset default -j"$(nproc)"
