#!/usr/bin/env bash
# Builds the command-line front end stowfold-sweep and runs it with the
# arguments given. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build >&2
cmake --preset app >/dev/null
cmake --build --preset app -j"$(nproc)" --target stowfold-sweep >&2
exec build/app/cli/stowfold-sweep "$@"
